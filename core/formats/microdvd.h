#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

class Converter;
class LineBuffer;
struct Cue;

std::string FramesToMs(const Converter& c, std::string_view frames);
std::string MsToFrames(const Converter& c, std::string_view ms);
// The cue text after 1-based position i of a trimmed cue line, with "|" turned into "<br>".
std::string MicroDvdText(std::string_view s, size_t i);

void ReadMicroDvd(Converter& c);
// The output lines of cue k (counting from 0).
void WriteMicroDvdCue(Converter& c, LineBuffer& out, size_t k, const Cue& cue);

}  // namespace velmora
