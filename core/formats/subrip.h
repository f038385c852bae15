#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

class Converter;
class LineBuffer;
struct Cue;

// Start and end of a time line "hh:mm:ss,mmm --> hh:mm:ss,mmm", read by fixed positions and
// retimed; the result is decimal milliseconds.
std::string ParseSubRipStart(const Converter& c, std::string_view line);
std::string ParseSubRipEnd(const Converter& c, std::string_view line);
// A cue-list time as hh:mm:ss,mmm. Hours do not wrap at a day; a time below zero is written
// as zero, since the format has no negative form.
std::string FormatSubRipTime(std::string_view ms);

void ReadSubRip(Converter& c);
// The output lines of cue k (counting from 0).
void WriteSubRipCue(Converter& c, LineBuffer& out, size_t k, const Cue& cue);

}  // namespace velmora
