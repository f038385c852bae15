#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace velmora {

class Converter;
class LineBuffer;
struct Cue;

// Everything the program knows of one format, in one entry: the console's key, the dialogs'
// filter entry, whether it has an output header and how choosing it as output changes the
// header, whether it counts frames, its reader and writer, and the sample the window shows.
// Every front end asks this table; none keeps a list of formats of its own.
struct FormatInfo {
  FormatCode code;
  std::string_view key;        // command line: "sr", "sv", ...
  std::string_view filter;     // "SubRip Dateien (*.srt)|*.srt": one entry of a filter list
  std::string_view extension;  // without the dot
  bool header;                 // the output begins with settings.outputHeader
  // Writes the output's opening lines around the header; nullptr writes the header alone.
  void (*writeHead)(const std::string& header, LineBuffer& out);
  // The header once the format is chosen for output; nullptr leaves it as it is.
  std::string (*outputHeader)(const std::string& current);
  bool countsFrames;  // times are frame numbers: the format needs a frame rate
  void (*read)(Converter&);
  void (*readRepaired)(Converter&);  // the repair reading (core/repair.h)
  void (*writeCue)(Converter&, LineBuffer& out, size_t k, const Cue& cue);
  void (*writeTail)(LineBuffer& out);  // closing lines, or nullptr
  // A cue text of this format as the other formats carry it; nullptr when it needs no change.
  std::string (*textForOtherFormats)(std::string_view text);
  size_t linesPerCue;       // about, for sizing an output's index once
  std::string_view sample;  // a small file of the format, CR LF after every line
  // The writer writes a time before 0 as 0 (a clock time has no sign), so retiming can stack
  // cues up at the start; the front ends warn of it.
  bool writesBelowZeroAsZero;
  // The writer makes its own form of a cue's text before it writes it (a copy of the text).
  bool reworksTextOnWrite;
};

// How many formats there are; the window has a button per format on each side.
inline constexpr size_t kFormatCount = 5;

// The formats in code order, codes 1 to kFormatCount without gaps.
std::span<const FormatInfo> Formats();
// The entry of a code; nullptr for a code that is no format.
const FormatInfo* FindFormat(int32_t code);
// The code of a command-line key, ASCII letters compared without case.
std::optional<FormatCode> FormatForKey(std::string_view key);
// The command-line key of a code; empty for a code that is no format.
std::string_view FormatKey(int32_t code);
bool CountsFrames(int32_t code);
// Makes code the output format and applies its header rule, as the window's output buttons
// and the command line both do, so that both programs write the same file.
void ChooseOutputFormat(ConversionSettings& settings, FormatCode code);

// The dialogs' filter lists: every format's entry in code order, then the entries that are no
// format. The open dialog's list also offers the language files.
std::string_view SaveFilter();
std::string_view OpenFilter();
// The 1-based filter index of the language files in OpenFilter().
int LanguageFilterIndex();

}  // namespace velmora
