#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/substationtext.h"
#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kSubStation{6};

// The first line of every SubStation script (ASS and SSA alike), and what detection looks for.
inline constexpr std::string_view kSubStationSignature = "[Script Info]";

// A time field as the reference renderer reads it: hours, minutes, seconds and the fraction
// as four numbers ("h:m:s.f"), each with optional blanks and sign before it, the fraction's
// digits counted as hundredths whatever their number; anything after the fraction is ignored.
// Nothing when the four numbers are not there. "-0:00:06.84" is 6.84 s: only the hours carry
// the sign, and minus zero is zero.
std::optional<int64_t> ParseSubStationTime(std::string_view field);
// A time in milliseconds as the writer writes it, "h:mm:ss.cc": hundredths rounded halves up
// (towards the later time, so that an offset moves every time alike), a time below zero as 0.
std::string FormatSubStationTime(int64_t ms);
// The writer rounds a time to hundredths, halves towards the later time: the retimed time is
// rounded so once (TimeGrid).
int64_t SubStationTimeGrid(int64_t rounded, long double exact, double outputFps);

// One event line of a script, split by the Format line that was in force.
struct SubStationEvent {
  size_t line = 0;       // 0-based input line
  bool dialogue = true;  // "Dialogue:", else "Comment:"
  // As written, blanks around them trimmed, Text last; none for an event with too few.
  std::vector<std::string_view> fields;
  std::string_view start, end, style;  // the fields of those names, empty when missing
  std::string_view text;               // everything after the comma before it
  // The indexes of the Start, End and (SSA) Marked fields; npos when missing.
  size_t startIndex = std::string_view::npos;
  size_t endIndex = std::string_view::npos;
  size_t markedIndex = std::string_view::npos;
};

// What the reference renderer makes of a script's events: every Dialogue line with its times,
// text and the style it falls back to. The libass comparison test and the reader share it.
struct SubStationScript {
  bool ssa = false;  // the styles section is "[V4 Styles]" (SubStation Alpha v4)
  int wrapStyle = 0;
  std::vector<std::string> styles;  // the styles' names in file order
  std::vector<SubStationEvent> events;
  // The style an event is drawn with: its name without leading "*", the last style of that
  // name, else the last style named "Default" (any case), else the built-in "Default".
  std::string ResolvedStyle(std::string_view name) const;
};
// Splits the script's sections; fails like the strict reader on a Format line of the events
// whose last field is not Text, and on an event with fewer fields than its Format line.
// In the repair reading an event with too few fields fails no more: it is kept without fields,
// for the reader to report.
SubStationScript ParseSubStationScript(const LineBuffer& lines, bool repairing = false);

// One reader for both readings. The Dialogue events with visible text become cues in order of
// start time, their text as the script has it, layered copies once. When the script is to be
// written as SubStation (ReadContext::keepDocument), the script is kept whole beside the cues
// instead: every line in its order, the time fields of Dialogue and Comment lines retimed when
// a retiming is set (an SSA script becomes ASS on the way), and the cues are its Dialogue
// events with readable times. A time that cannot be read fails in the strict reading; the
// repair reading leaves that event out (keeps its line as it is for SubStation output) and
// reports it.
ReadResult ReadSubStation(ReadContext& ctx);
// Detection: "[Script Info]" (any case) at the start of the first line that is not blank.
// Before SubViewer's search for a time line anywhere, which an event line never matches.
bool DetectSubStation(const LineBuffer& lines);
// The repair reading also takes a script that starts at its styles or events.
bool DetectSubStationRepaired(const LineBuffer& lines, size_t first);
// The header (the script's sections before "[Events]"), "[Events]" and its Format line.
void WriteSubStationHead(const std::string& header, LineBuffer& out);
// One Dialogue line for a cue of another format.
void WriteSubStationCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);
// The script read as SubStation, every line in its order with the retimed times; a header the
// user typed (other than the built-in one) in place of the sections before the events.
void WriteSubStationDocument(WriteContext& c, LineBuffer& out);
// The output header after the user picks SubStation output: a SubStation header stays, any
// other becomes the built-in one.
std::string SubStationOutputHeader(const std::string& current);
// A header that only SubStation writes: another format drops it.
bool IsSubStationHeader(std::string_view header);
// The built-in header: a script for a 1920x1080 video with one "Default" style.
extern const std::string_view defaultSubStationHeader;

// A small file of the format, as the window shows it beside the format's button.
inline constexpr std::string_view kSubStationSample =
    "[Script Info]\r\n"
    "; Typed from the festival print\r\n"
    "ScriptType: v4.00+\r\n"
    "PlayResX: 1920\r\n"
    "PlayResY: 1080\r\n"
    "\r\n"
    "[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,64,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,"
    "0,1,3,1,2,60,60,50,1\r\n"
    "\r\n"
    "[Events]\r\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
    "Dialogue: 0,0:00:02.50,0:00:05.00,Default,Mara,0,0,0,,Is the ferry still running?\r\n"
    "Dialogue: 0,0:00:05.80,0:00:08.20,Default,Jonas,0,0,0,,Only until {\\i1}nine{\\i0}.\r\n"
    "Comment: 0,0:00:09.00,0:00:11.75,Default,,0,0,0,,check the horn's timing\r\n"
    "Dialogue: 0,0:00:09.00,0:00:11.75,Default,,0,0,0,,{\\an8}(horn sounds)\r\n"
    "Dialogue: 0,0:00:12.40,0:00:15.90,Default,,0,0,0,,Then we'd better run.\\NBoth "
    "laugh.\r\n";

inline constexpr FormatInfo kSubStationFormat{
    .code = kSubStation,
    .identity =
        {
            .key = "as",
            .name = "SubStation Alpha",
            .caption = "Su&bStation Alpha",
            .captionLine = 69,
            .filter = "Advanced SubStation Alpha Dateien (*.ass *.ssa)|*.ass;*.ssa",
            .filterLine = 70,
            .extension = "ass",
            .sample = kSubStationSample,
        },
    .detection =
        {
            // Between SubRip and SubViewer: no earlier rule matches a script's first line.
            .detectRank = 50,
            .detect = DetectSubStation,
            .detectRepaired = DetectSubStationRepaired,
        },
    .reading =
        {
            .read = ReadSubStation,
            .readRepaired = ReadSubStation,
            .peakPerByte = 7.75,
        },
    .writing =
        {
            .header = true,
            .writeHead = WriteSubStationHead,
            .outputHeader = SubStationOutputHeader,
            .ownsHeader = IsSubStationHeader,
            .writeCue = WriteSubStationCue,
            .writeDocument = WriteSubStationDocument,
            .linesPerCue = 1,
            .writesBelowZeroAsZero = true,
            .reworksTextOnWrite = true,
            .peakPerByte = 2.75,
            .timeGrid = SubStationTimeGrid,
        },
    .text =
        {
            .textForOtherFormats = SubStationTextForOtherFormats,
            // What SubStationTextOf makes of another format's tags; "{\an8}" is an override block.
            .markup = {.strike = true, .colour = true, .alignment = true},
            .writesUtf8 = true,
            .marksUtf8 = true,
        },
};

}  // namespace velmora
