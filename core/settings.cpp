#include "core/settings.h"

#include "core/text.h"

namespace velmora {

namespace {
constexpr std::string_view kKeys[] = {"sr", "sv", "md", "sa"};
}

std::string_view FormatKey(int32_t code) {
  return code >= kSubRip && code <= kSami ? kKeys[code - 1] : std::string_view{};
}

std::optional<int32_t> FormatForKey(std::string_view key) {
  for (int32_t code = kSubRip; code <= kSami; ++code) {
    if (EqualsNoCase(key, kKeys[code - 1])) return code;
  }
  return std::nullopt;
}

const std::string_view defaultSamiHeader =
    "<SAMI><HEAD>\r\n"
    "<STYLE TYPE=\"Text/css\"><!--\r\n"
    "P {margin-left: 15pt; margin-right: 15pt; font-size: 12pt;\r\n"
    "text-align: center; font-family: arial, tahoma, sans-serif;\r\n"
    "color: white; background-color: black;}\r\n"
    ".SUBTTL {Name: 'Subtitles'; SAMIType: CC;}\r\n"
    "-->\r\n"
    "</STYLE>\r\n"
    "</HEAD>\r\n"
    "\r\n"
    "<BODY>\r\n"
    "<SYNC start=  0><P Class=SUBTTL><br>";

}  // namespace velmora
