#pragma once

#include <string>

namespace velmora {

// The help as web pages for a program in programFolder: the installed pages, or the build's
// copy beside the program when there are none; the installed place when neither exists.
std::string HtmlHelpPath(const std::string& programFolder);
// The box that says help cannot be shown, naming the web pages' place.
std::string HelpMissingMessage(const std::string& htmlHelp, bool german);

}  // namespace velmora
