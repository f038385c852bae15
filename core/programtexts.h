#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Texts that both the command line and the window's text table need. They live here, below
// both, so that each exists once and neither front-end folder reaches into the other.

// The usage text: four lines joined with CR LF, no line end after the last. The window's ui
// text table takes its default from here, so both programs print the same words.
inline constexpr std::string_view kUsageText =
    "Argumente:\r\n"
    "Quelldatei Zielformat Zieldatei [Eingangsframerate] [Ausgangsframerate] [Offset]\r\n"
    "Ein-/Ausgangsframerate ist erforderlich bei MicroDVD-Format als Quelle/Ziel\r\n"
    "Offset muss immer als Letztes angegeben werden. Bei Weglassen Offset=0";

// The report of a SAMI input without body tag (the console puts "Fehler: " before it).
inline constexpr std::string_view kNoSamiBodyText = "Keine SAMI Datei: <BODY> Tag fehlt!";

// The program's title as error boxes show it: the program file's name without folder and
// extension, every letter after the first in lower case ("TireloCmd" gives "Tirelocmd").
std::string ProgramTitle(std::string_view programPath);

}  // namespace velmora
