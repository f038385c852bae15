/*
 * Holds one short sample file per subtitle format as compile-time text and hands it out by format
 * code through FormatSample; the texts live in static storage, so each returned view stays valid
 * for the whole run.
 */
#include "gui/samples.h"

namespace velmora {

namespace {

// SubRip: a running cue number, a "start --> end" line with a comma before the milliseconds, the
// text, and a blank line between cues; the last cue has no closing blank line.
constexpr std::string_view kSubRip =
    "1\r\n"
    "00:03:30,292 --> 00:03:32,100\r\n"
    "Keep the engine running.\r\n"
    "\r\n"
    "2\r\n"
    "00:04:12,500 --> 00:04:14,380\r\n"
    "(distant thunder)\r\n"
    "\r\n"
    "3\r\n"
    "00:04:58,040 --> 00:05:00,120\r\n"
    "(door creaks open)\r\n"
    "\r\n"
    "4\r\n"
    "00:05:41,900 --> 00:05:43,700\r\n"
    "(footsteps approaching)\r\n"
    "\r\n"
    "5\r\n"
    "00:06:40,210 --> 00:06:42,000\r\n"
    "Who's there?\r\n";

// SubViewer: a bracketed information header and a style line, then cues of "start,end" in
// hundredths of a second; "[br]" splits a cue into two lines, and the first cue has no text.
constexpr std::string_view kSubViewer =
    "[INFORMATION]\r\n"
    "[TITLE]The Lighthouse Keeper\r\n"
    "[AUTHOR]Anna Berg\r\n"
    "[SOURCE]Typed from the festival print\r\n"
    "[PRG]\r\n"
    "[FILEPATH]\r\n"
    "[DELAY]0\r\n"
    "[CD TRACK]0\r\n"
    "[COMMENT]\r\n"
    "[END INFORMATION]\r\n"
    "[SUBTITLE]\r\n"
    "[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial\r\n"
    "00:00:00.00,00:00:00.10\r\n"
    "\r\n"
    "\r\n"
    "00:00:03.83,00:00:06.83\r\n"
    "The lamp has to be lit[br]before the sun goes down.\r\n"
    "\r\n"
    "00:00:08.10,00:00:11.40\r\n"
    "Every night?[br]Every single night.\r\n"
    "\r\n"
    "00:00:14.02,00:00:17.90\r\n"
    "Ships are counting on it.\r\n"
    "\r\n"
    "00:00:25.50,00:00:29.12\r\n"
    "What if the storm[br]takes out the power?\r\n"
    "\r\n"
    "00:00:40.30,00:00:44.00\r\n"
    "Then we turn the crank[br]by hand, all night long.\r\n"
    "\r\n"
    "00:00:56.20,00:01:00.55\r\n"
    "Get some sleep.[br]I'll take the first watch.\r\n";

// MicroDVD: one cue per line, its start and end in braces as frame numbers rather than times, with
// "|" between two text lines.
constexpr std::string_view kMicroDvd =
    "{1606}{1663}Where did you park the van?\r\n"
    "{1700}{1765}Behind the old mill.\r\n"
    "{1802}{1890}Nobody followed you?|I made sure of that.\r\n"
    "{2011}{2078}Good. Bring the maps.\r\n"
    "{2240}{2302}All of them?\r\n"
    "{2455}{2540}Every last one.|We leave at dawn.\r\n"
    "{2890}{2961}What about the dog?\r\n"
    "{3312}{3390}He comes with us.\r\n"
    "{3770}{3849}Then let's go.\r\n";

// SAMI: an HTML-like head with a CSS style block, then SYNC tags whose Start is in milliseconds;
// the paragraphs holding only "<br>" carry no text.
constexpr std::string_view kSami =
    "<SAMI>\r\n"
    "<HEAD>\r\n"
    "<Title>Night Train to Lisbon</Title>\r\n"
    "<STYLE TYPE=\"Text/css\"><!--\r\n"
    "P {margin-left:2pt; margin-right:2pt; margin-bottom:2pt;\r\n"
    "margin-top:2pt; text-align:center; font-size:22pt;\r\n"
    "font-family:arial, sans-serif; font-weight:normal; color:white;}\r\n"
    "\r\n"
    ".SUBTTL {Name: 'Subtitles'; SAMIType: CC;}-->\r\n"
    "\r\n"
    "</STYLE>\r\n"
    "</HEAD>\r\n"
    "\r\n"
    "<BODY>\r\n"
    "\r\n"
    "<SYNC Start=29713><P>Is this seat taken?\r\n"
    "<SYNC Start=32100><P>Please, sit down.<br>It's a long way.\r\n"
    "<SYNC Start=35020><P><br>\r\n"
    "<SYNC Start=37480><P>Are you going all the way?\r\n"
    "<SYNC Start=40200><P>To the coast,<br>if the line is open.\r\n"
    "<SYNC Start=43150><P><br>\r\n"
    "<SYNC Start=45900><P>They closed it last winter.\r\n"
    "<SYNC Start=48730><P>Then I'll walk<br>the last few miles.\r\n"
    "<SYNC Start=51800><P><br>\r\n"
    "<SYNC Start=54320><P>You'll need a coat.\r\n"
    "<SYNC Start=57010><P>I have one<br>in my suitcase.\r\n"
    "<SYNC Start=60450><P>Good luck, then.\r\n"
    "<SYNC Start=63880><P>Thank you.\r\n"
    "<SYNC Start=66400><P><br>\r\n"
    "\r\n"
    "</BODY>\r\n"
    "</SAMI>\r\n";

}  // namespace

std::string_view FormatSample(int code) {
  switch (code) {
    case 1:
      return kSubRip;
    case 2:
      return kSubViewer;
    case 3:
      return kMicroDvd;
    case 4:
      return kSami;
    // Code 0, negative codes and anything above 4 land here; the empty view has size 0, which a
    // caller can test with empty().
    default:
      return {};
  }
}

}  // namespace velmora
