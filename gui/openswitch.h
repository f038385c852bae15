#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// "Tirelo --open FILE": how the desktop entry starts the window on a file from a file manager.
// Only a first argument "--open" is the switch; every other command line stays the conversion
// command line both programs share.

// Takes the switch and its file out of args (which is then empty) and returns the file: empty
// when the desktop gave none (started from a menu), so the window starts as usual. Arguments
// after the file are dropped; the desktop starts one window per file. Returns nothing, and
// leaves args alone, when the first argument is not the switch.
std::optional<std::string> TakeOpenSwitch(std::vector<std::string>& args);

}  // namespace velmora
