/*
 * Splits the desktop's open switch off a command line, leaving other command lines untouched.
 */
#include "gui/openswitch.h"

namespace velmora {

std::optional<std::string> TakeOpenSwitch(std::vector<std::string>& args) {
  if (args.empty() || args.front() != "--open") return std::nullopt;
  std::string file = args.size() > 1 ? args[1] : std::string();
  args.clear();
  return file;
}

}  // namespace velmora
