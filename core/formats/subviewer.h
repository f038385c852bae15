#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

class Converter;
class LineBuffer;
struct Cue;

// "hh:mm:ss.hh,hh:mm:ss.hh": longer than 22 characters, ":" at 3 and 6, "." at 9 (1-based).
bool IsSubViewerTimeLine(std::string_view line);
std::string ParseSubViewerStart(const Converter& c, std::string_view line);
std::string ParseSubViewerEnd(const Converter& c, std::string_view line);
std::string FormatSubViewerTime(std::string_view ms);

void ReadSubViewer(Converter& c);
// The output lines of cue k (counting from 0).
void WriteSubViewerCue(Converter& c, LineBuffer& out, size_t k, const Cue& cue);

// The output header after the user picks SubViewer output: a SAMI header (first character
// "<") is dropped, any other header stays.
std::string SubViewerOutputHeader(const std::string& current);

}  // namespace velmora
