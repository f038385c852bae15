#include "core/readerkit.h"

#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

bool IsNumberLine(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty()) return false;
  for (char ch : t) {
    if (!IsDigit(ch)) return false;
  }
  return true;
}

void AppendLines(std::string& preamble, const LineBuffer& lines, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    preamble.append(lines[i]);
    preamble.append("\r\n");
  }
}

}  // namespace velmora
