#pragma once

#include <string>
#include <string_view>

namespace velmora {

class Converter;

// The retimed time between the first "=" and the next ">" of a trimmed SYNC line.
std::string SamiSyncTime(const Converter& c, std::string_view t);
// The text after the first "<p>" of a trimmed line (from the third character without one).
std::string_view SamiTextAfterP(std::string_view t);
bool IsSamiCueLine(std::string_view line);

void ReadSami(Converter& c);
void WriteSami(Converter& c);

// The output header after the user picks SAMI output: the default SAMI header unless the
// current header already is a SAMI header (first character "<").
std::string SamiOutputHeader(const std::string& current);

}  // namespace velmora
