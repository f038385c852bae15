/*
 * Holds the default SAMI header: CRLF-ended lines with one style block, the opening of the body
 * and a first SYNC at 0 whose paragraph is left open.
 */
#include "core/settings.h"

namespace velmora {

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
