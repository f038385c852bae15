#pragma once

#include <string_view>

namespace velmora {

// A small file of the given format (code 1 to 4), CR LF after every line; shown in the
// window's sample memos. Any other code gives the empty text.
std::string_view FormatSample(int code);

}  // namespace velmora
