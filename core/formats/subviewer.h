#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kSubViewer{2};

// "hh:mm:ss.hh,hh:mm:ss.hh": longer than 22 characters, ":" at 3 and 6, "." at 9 (1-based).
bool IsSubViewerTimeLine(std::string_view line);
std::string ParseSubViewerStart(const Retimer& r, std::string_view line);
std::string ParseSubViewerEnd(const Retimer& r, std::string_view line);
std::string FormatSubViewerTime(std::string_view ms);
// The writer cuts a time to hundredths: the retimed time is cut once (TimeGrid).
int64_t SubViewerTimeGrid(int64_t rounded, long double exact, double outputFps);

// Both readings: the header is every line before the first time line. The repair reading
// (a report in the context) reads look-alike time lines (one-digit hours, three to seven
// fraction digits read as a decimal fraction) and a cue's text over several lines joined; a
// cue that cannot be read is skipped. Every such piece goes into the repair report.
ReadResult ReadSubViewer(ReadContext& ctx);
// "h:mm:ss.f,h:mm:ss.f" in any of the forms the repair reading reads, signs included.
bool IsLooseSubViewerTimeLine(std::string_view line);
// Detection: a time line anywhere ("00:00:03.83,00:00:06.83" by its separators); by content,
// any line the repair reading reads as a time line.
bool DetectSubViewer(const LineBuffer& lines);
bool DetectSubViewerRepaired(const LineBuffer& lines, size_t first);
// The output lines of cue k (counting from 0).
void WriteSubViewerCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);

// The output header after the user picks SubViewer output: a SAMI header (first character
// "<") is dropped, any other header stays.
std::string SubViewerOutputHeader(const std::string& current);

// A small file of the format, as the window shows it beside the format's button.
inline constexpr std::string_view kSubViewerSample =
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

inline constexpr FormatInfo kSubViewerFormat{
    .code = kSubViewer,
    .identity =
        {
            .key = "sv",
            .name = "SubViewer",
            .caption = "Sub&Viewer Format",
            .captionLine = 14,
            .filter = "SubViewer Dateien (*.sub)|*.sub",
            .extension = "sub",
            .sample = kSubViewerSample,
        },
    .detection =
        {
            // Last: its rule looks at every line, the others at the first ones.
            .detectRank = 90,
            .detect = DetectSubViewer,
            .detectRepaired = DetectSubViewerRepaired,
        },
    .reading =
        {
            .read = ReadSubViewer,
            .readRepaired = ReadSubViewer,
            .peakPerByte = 3.0,
        },
    .writing =
        {
            .header = true,
            .outputHeader = SubViewerOutputHeader,
            .writeCue = WriteSubViewerCue,
            .linesPerCue = 2,
            .writesBelowZeroAsZero = true,
            .peakPerByte = 2.25,
            .timeGrid = SubViewerTimeGrid,
        },
    .text = {.markup = {.microDvdCodes = true}},
};

}  // namespace velmora
