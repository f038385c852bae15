#pragma once

#include <optional>
#include <string>

namespace velmora {

// "Tirelo.ini", the file that remembers which language file was chosen last. It holds one
// line, the language file's full path name; nothing else of the program is ever saved.

inline constexpr const char* kRememberedLanguageFileName = "Tirelo.ini";

// Where the file may live. The program's own folder comes first; an installed program usually
// cannot write there, so the user's configuration folder takes the choice instead. An empty
// folder is no place at all.
struct RememberedLanguageFolders {
  std::string program;
  std::string user;
};

// $XDG_CONFIG_HOME/velmora, or ~/.config/velmora when that is unset or not absolute; empty
// when neither is known.
std::string UserConfigFolder();

// The path in the first settings file found (the program's folder wins), exactly as written,
// or nothing when there is no settings file. Throws Failure("Datei %s kann nicht geöffnet
// werden") when a settings file exists but cannot be read.
std::optional<std::string> ReadRememberedLanguage(const RememberedLanguageFolders& folders);

// Writes the path as the only line of the settings file, replacing an earlier one: in the
// program's folder, or else in the user's folder (made when missing). Throws
// Failure("Datei %s kann nicht erstellt werden") naming the program's settings file when
// neither can be written, or when the path cannot be kept on one line.
void RememberLanguage(const RememberedLanguageFolders& folders, const std::string& languageFile);

}  // namespace velmora
