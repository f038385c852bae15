#pragma once

#include <string>
#include <string_view>

#include "core/formattable.h"

namespace velmora {

// The text of a SubStation event and the text of the other formats, each as the other carries
// it.

// What an event's text shows (for finding layered copies), and whether it shows anything.
struct ShownText {
  std::string shown;
  bool showsSomething = false;
};
ShownText ShownSubStationText(std::string_view text, bool breakAtSoftBreak);

// An event's text with its soft breaks ("\n") as hard ones ("\N"), for a script that breaks at
// them (WrapStyle 2): the cue list then says the same in every script.
std::string SubStationTextWithHardBreaks(std::string_view text);

// An event's text for another format, in the markup the target reads: "\i", "\b", "\u" as
// <i>, <b>, <u>; "\s" as <s> and the colour as <font color="#RRGGBB"> where the target has them;
// "\N" a line break, "\n" a blank, "\h" a no-break space; the first "\anN" at the start where
// the target places text so; "<", ">", "&" as references for a target that reads references.
// Every other override block goes, and so does a drawing's text.
std::string SubStationTextForOtherFormats(std::string_view text, const TextMarkup& target);

// A cue text of another format as an event's text: its line breaks, <i>, <b>, <u>, <s> and
// font colours as override tags; any other tag is left out, as players would show it as text.
std::string SubStationTextOf(std::string_view text);

}  // namespace velmora
