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

// A cue's text as lines of its own, for the formats that write one line per text line: each
// "<br>" (in any case) ends a line, and an empty text gives one empty line.
void AppendTextLines(LineBuffer& out, std::string_view text);

}  // namespace velmora
