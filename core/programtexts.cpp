#include "core/programtexts.h"

#include "core/text.h"

namespace velmora {

std::string ProgramTitle(std::string_view programPath) {
  size_t slash = programPath.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string title(name);
  for (size_t i = 1; i < title.size(); ++i) title[i] = AsciiLower(title[i]);
  // It captions error boxes and starts console messages: a name must not drive the terminal.
  return EscapeControls(title);
}

}  // namespace velmora
