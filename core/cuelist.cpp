#include "core/cuelist.h"

#include "core/text.h"

namespace velmora {

void AppendTextLines(LineBuffer& out, std::string_view text) {
  size_t pos = 0;
  for (;;) {
    const size_t br = FindNoCase(text, "<br>", pos);
    if (br == std::string_view::npos) break;
    out.AppendLine(text.substr(pos, br - pos));
    pos = br + 4;
  }
  out.AppendLine(text.substr(pos));
}

}  // namespace velmora
