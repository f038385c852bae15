#include "core/cuelist.h"

#include "core/text.h"

namespace velmora {

namespace {

// Calls f on each line of a text, the lines separated by "<br>" in any case.
template <typename F>
void ForEachTextLine(std::string_view text, F f) {
  size_t pos = 0;
  for (;;) {
    const size_t br = FindNoCase(text, "<br>", pos);
    f(text.substr(pos, br == std::string_view::npos ? std::string_view::npos : br - pos));
    if (br == std::string_view::npos) return;
    pos = br + 4;
  }
}

}  // namespace

void AppendTextLines(LineBuffer& out, std::string_view text, bool (*blank)(std::string_view line),
                     void (*escape)(std::string_view line, LineBuffer& out)) {
  bool shown = false;
  ForEachTextLine(text, [&](std::string_view line) { shown = shown || !blank(line); });
  ForEachTextLine(text, [&](std::string_view line) {
    if (shown && blank(line)) return;
    if (escape != nullptr) {
      escape(line, out);
    } else {
      out.AppendLine(line);
    }
  });
}

}  // namespace velmora
