#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/linebuffer.h"

namespace velmora {

// Small pieces that several readers share.

// A line of digits only, blanks around them allowed: a cue number.
bool IsNumberLine(std::string_view line);

// Appends lines [from, to) to a reader's preamble, each with CR LF.
void AppendLines(std::string& preamble, const LineBuffer& lines, size_t from, size_t to);

}  // namespace velmora
