#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"

namespace velmora {

// The text of a SubStation event and the text of the other formats, each as the other carries
// it.

// An event's text as another format carries it, and what it shows (for finding layered copies).
struct MappedText {
  std::string text;
  std::string shown;
  bool showsSomething = false;
};

// An event's text for output: "\i", "\b", "\u" as <i>, <b>, <u>; for SubRip and SAMI also "\s"
// and the colour as <s> and <font color="#RRGGBB">; "\N" a line break, "\n" a blank (a line break
// where the script breaks at it, WrapStyle 2), "\h" a no-break space; the first "\anN" at the
// start of SubRip and WebVTT text; "<", ">", "&" as references for SAMI and WebVTT. Every other
// override block goes, and so does a drawing's text.
MappedText MapSubStationText(std::string_view text, FormatCode output, bool breakAtSoftBreak);

// A cue text of another format as an event's text: its line breaks, <i>, <b>, <u>, <s> and
// font colours as override tags; any other tag is left out, as players would show it as text.
std::string SubStationTextOf(std::string_view text);

}  // namespace velmora
