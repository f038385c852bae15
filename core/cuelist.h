#pragma once

#include <cstddef>
#include <string_view>

#include "core/linebuffer.h"

namespace velmora {

// The cue list between every reader and every writer is stored as three lines per cue: start
// and end in whole milliseconds (already retimed) and the text with "<br>" between its lines.
// Writers take Count / 3 cues by position; one or two lines left over are ignored.
struct Cue {
  std::string_view start;
  std::string_view end;
  std::string_view text;
};

inline size_t CueCount(const LineBuffer& cues) {
  return cues.Count() / 3;
}

// Cue k, counting from 0.
inline Cue CueAt(const LineBuffer& cues, size_t k) {
  return {cues[3 * k], cues[3 * k + 1], cues[3 * k + 2]};
}

// A cue's text as lines of its own, for the formats that write one line per text line and end
// a cue at a blank line (SubRip, WebVTT): each "<br>" (in any case) ends a line, and the lines
// the format takes for blank are left out, since every player would end the cue there and show
// the rest as garbage. A text with no other line is written whole, as it always was: an empty
// text gives one empty line. escape, when given, writes a line that would be read as something
// else than text.
void AppendTextLines(LineBuffer& out, std::string_view text, bool (*blank)(std::string_view line),
                     void (*escape)(std::string_view line, LineBuffer& out) = nullptr);

// Calls line(piece) for each line of a header the user typed: the header editor's lines may
// end in CR LF, LF or CR, and a line end at the very end starts no further line.
template <typename F>
void ForEachHeaderLine(std::string_view header, F line) {
  while (!header.empty()) {
    const size_t end = header.find_first_of("\r\n");
    line(header.substr(0, end));
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + (header.substr(end, 2) == "\r\n" ? 2 : 1));
  }
}

}  // namespace velmora
