#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kSubRip{1};

// Start and end of a time line "hh:mm:ss,mmm --> hh:mm:ss,mmm", read by fixed positions and
// retimed; the result is decimal milliseconds.
std::string ParseSubRipStart(const Retimer& r, std::string_view line);
std::string ParseSubRipEnd(const Retimer& r, std::string_view line);
// A cue-list time as hh:mm:ss,mmm. Hours do not wrap at a day; a time below zero is written
// as zero, since the format has no negative form.
std::string FormatSubRipTime(std::string_view ms);

ReadResult ReadSubRip(ReadContext& ctx);
// The repair reading: cues with or without numbers, any number of blank lines, loose time
// fields (see ParseLooseTime), damaged arrows ("- >", "->", "—>"), negative times clamped; a
// time line without an end time ends its cue where the next begins (the last after
// kLastCueWithoutEndMs); a cue whose time line cannot be read is skipped. Every such piece goes
// into the repair report.
ReadResult ReadSubRipRepaired(ReadContext& ctx);
// How long the repair reading shows a last cue whose time line has no end time.
inline constexpr int64_t kLastCueWithoutEndMs = 5000;
// A line with an arrow between two times that the repair reading can read.
bool IsLooseSubRipTimeLine(std::string_view line);
// Detection: "1" first and a second line of 29 characters ("00:03:30,292 --> 00:03:31,771");
// by content, a time line first or after a number line.
bool DetectSubRip(const LineBuffer& lines);
bool DetectSubRipRepaired(const LineBuffer& lines, size_t first);
// The output lines of cue k (counting from 0).
void WriteSubRipCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);

// A small file of the format, as the window shows it beside the format's button.
inline constexpr std::string_view kSubRipSample =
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

inline constexpr FormatInfo kSubRipFormat{
    .code = kSubRip,
    .identity =
        {
            .key = "sr",
            .name = "SubRip",
            .caption = "&SubRip Format",
            .captionLine = 13,
            .filter = "SubRip Dateien (*.srt)|*.srt",
            .extension = "srt",
            .sample = kSubRipSample,
        },
    .detection =
        {
            .detectRank = 40,
            .detect = DetectSubRip,
            .detectRepaired = DetectSubRipRepaired,
        },
    .reading =
        {
            .read = ReadSubRip,
            .readRepaired = ReadSubRipRepaired,
            .peakPerByte = 2.75,
        },
    .writing =
        {
            .writeCue = WriteSubRipCue,
            .linesPerCue = 5,
            .writesBelowZeroAsZero = true,
            .peakPerByte = 1.0,
        },
    .text =
        {
            // Players take font colours, strike-out and "{\an8}"; "<" is no markup.
            .markup = {.strike = true, .colour = true, .alignment = true, .microDvdCodes = true},
        },
};

}  // namespace velmora
