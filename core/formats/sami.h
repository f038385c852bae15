#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kSami{4};

// The built-in SAMI header: 12 lines joined with CR LF, no line end after the last.
extern const std::string_view defaultSamiHeader;

// The retimed time between the first "=" and the next ">" of a trimmed SYNC line.
std::string SamiSyncTime(const Retimer& r, std::string_view t);
// The text after the first "<p>" of a trimmed line (from the third character without one).
std::string_view SamiTextAfterP(std::string_view t);
bool IsSamiCueLine(std::string_view line);

// The body's lines from the first on; without "<BODY" the result says so (and so does the
// observer, at once) and there is no cue.
ReadResult ReadSami(ReadContext& ctx);
// The repair reading: SYNC and P tags wherever they stand (also on separate lines, a text over
// several lines), the paragraphs of one language class (ReadOptions::languageClass, else the
// first of SamiClasses) and those without class; an empty, "&nbsp;" or "<br>" paragraph, or a
// SYNC without paragraph, ends the cue before it. Comments are left out.
ReadResult ReadSamiRepaired(ReadContext& ctx);
// Detection: a first line of more than five characters that begins with "<SAMI" (any case,
// blanks before it allowed); by content, the same of the first line that is not blank.
bool DetectSami(const LineBuffer& lines);
bool DetectSamiRepaired(const LineBuffer& lines, size_t first);
// How long the repair reading shows a last cue that no later SYNC ends.
inline constexpr int64_t kLastSamiCueMs = 5000;
// The language classes of a SAMI file, each once (ASCII letters without case), in the order
// the repair reading offers them: the classes of the style block that the body uses, then the
// body's other classes.
std::vector<std::string> SamiClasses(const LineBuffer& lines);
// The output lines of cue k (counting from 0).
void WriteSamiCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);
// The two closing lines, written whatever the number of cues.
void WriteSamiTail(LineBuffer& out);

// The output header after the user picks SAMI output: the default SAMI header unless the
// current header already is a SAMI header (first character "<").
std::string SamiOutputHeader(const std::string& current);

// A small file of the format, as the window shows it beside the format's button.
inline constexpr std::string_view kSamiSample =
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

inline constexpr FormatInfo kSamiFormat{
    .code = kSami,
    .identity =
        {
            .key = "sa",
            .name = "SAMI",
            .caption = "S&AMI Format",
            .captionLine = 16,
            .filter = "SAMI Dateien (*.smi)|*.smi",
            .extension = "smi",
            .sample = kSamiSample,
        },
    .detection =
        {
            .detectRank = 30,
            .detect = DetectSami,
            .detectRepaired = DetectSamiRepaired,
        },
    .reading =
        {
            .read = ReadSami,
            .readRepaired = ReadSamiRepaired,
            .languageClasses = SamiClasses,
            .peakPerByte = 3.0,
        },
    .writing =
        {
            .header = true,
            .outputHeader = SamiOutputHeader,
            .writeCue = WriteSamiCue,
            .writeTail = WriteSamiTail,
            .linesPerCue = 2,
            .peakPerByte = 0.75,
        },
    .text =
        {
            .markup = {.references = true, .strike = true, .colour = true, .microDvdCodes = true},
        },
};

}  // namespace velmora
