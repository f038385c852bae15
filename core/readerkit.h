#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/linebuffer.h"
#include "core/repair.h"

namespace velmora {

// Small pieces that several readers share.

// A line of digits only, blanks around them allowed: a cue number.
bool IsNumberLine(std::string_view line);

// Appends lines [from, to) to a reader's preamble, each with CR LF.
void AppendLines(std::string& preamble, const LineBuffer& lines, size_t from, size_t to);

// The largest time, in milliseconds, that every writer can write and the program reads back:
// the SubRip and SubViewer writers hold times in 32 bits, and so do the readers of the SAMI
// and MicroDVD files written with it. 596:31:23.647.
inline constexpr int64_t kLargestTimeMs = INT32_MAX;
// The readers of the formats that allow longer times check each time as read against it. The
// message names the time as the file writes it.
std::string TimeTooLargeMessage(std::string_view asWritten);
// A time no reading can make sense of, named as the file writes it.
std::string InvalidTimeMessage(std::string_view asWritten);

// The repair reading takes a line made only of control bytes (NUL, ...) for blank and drops it:
// reports each such line of lines, so that no byte goes unsaid.
void ReportControlLines(const LineBuffer& lines, RepairReport& report);

}  // namespace velmora
