#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

class Converter;
class LineBuffer;
struct Cue;

// The retimed time between the first "=" and the next ">" of a trimmed SYNC line.
std::string SamiSyncTime(const Converter& c, std::string_view t);
// The text after the first "<p>" of a trimmed line (from the third character without one).
std::string_view SamiTextAfterP(std::string_view t);
bool IsSamiCueLine(std::string_view line);

void ReadSami(Converter& c);
// The output lines of cue k (counting from 0).
void WriteSamiCue(Converter& c, LineBuffer& out, size_t k, const Cue& cue);
// The two closing lines, written whatever the number of cues.
void WriteSamiTail(LineBuffer& out);

// The output header after the user picks SAMI output: the default SAMI header unless the
// current header already is a SAMI header (first character "<").
std::string SamiOutputHeader(const std::string& current);

}  // namespace velmora
