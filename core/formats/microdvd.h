#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kMicroDvd{3};

// A frame number of the input as retimed milliseconds, at the retimer's input rate. A rate so
// large that every frame number gives 0 fails with UnusableInputFpsMessage.
std::string UnusableInputFpsMessage(double fps);
std::string FramesToMs(const Retimer& r, std::string_view frames);
std::string MsToFrames(double outputFps, std::string_view ms);
// The writer rounds a time to frames of the output rate: the retimed time is rounded so once
// (TimeGrid).
int64_t MicroDvdTimeGrid(int64_t rounded, long double exact, double outputFps);
// A cue text with its line codes as the target's markup: "{y:i}", "{y:b}", "{y:u}", "{y:s}"
// (letters in any order, commas allowed) and "{c:$BBGGRR}" at a line's start as <i>, <b>, <u>,
// <s> and <font color="#RRGGBB"> around the line where the target has them; the same codes in
// capitals hold for the line and every line after it. Font, size, position and charset codes
// go. Braces that are no code stay text.
std::string MicroDvdTextForOtherFormats(std::string_view text, const TextMarkup& target);
// The cue text after 1-based position i of a trimmed cue line, with "|" turned into "<br>".
std::string MicroDvdText(std::string_view s, size_t i);

// Both readings. The repair reading (a report in the context): a frame-rate first line
// ("{1}{1}23.976", "{0}{0}25") gives the rate of this file unless one was given, and is no
// cue; negative frames are clamped; a line whose frame fields cannot be read is skipped.
// Every such piece goes into the repair report.
ReadResult ReadMicroDvd(ReadContext& ctx);
// Detection: a first line of more than five characters that begins with "{"; by content, the
// same of the first line that is not blank, blanks around it allowed.
bool DetectMicroDvd(const LineBuffer& lines);
bool DetectMicroDvdRepaired(const LineBuffer& lines, size_t first);
// The output lines of cue k (counting from 0).
void WriteMicroDvdCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);

// A small file of the format, as the window shows it beside the format's button.
inline constexpr std::string_view kMicroDvdSample =
    "{1606}{1663}Where did you park the van?\r\n"
    "{1700}{1765}Behind the old mill.\r\n"
    "{1802}{1890}Nobody followed you?|I made sure of that.\r\n"
    "{2011}{2078}Good. Bring the maps.\r\n"
    "{2240}{2302}All of them?\r\n"
    "{2455}{2540}Every last one.|We leave at dawn.\r\n"
    "{2890}{2961}What about the dog?\r\n"
    "{3312}{3390}He comes with us.\r\n"
    "{3770}{3849}Then let's go.\r\n";

inline constexpr FormatInfo kMicroDvdFormat{
    .code = kMicroDvd,
    .identity =
        {
            .key = "md",
            .name = "MicroDVD",
            .caption = "&MicroDVD Format",
            .captionLine = 15,
            .filter = "MicroDVD Dateien (*.sub)|*.sub",
            .extension = "sub",
            .sample = kMicroDvdSample,
            .countsFrames = true,
        },
    .detection =
        {
            .detectRank = 20,
            .detect = DetectMicroDvd,
            .detectRepaired = DetectMicroDvdRepaired,
        },
    .reading =
        {
            .read = ReadMicroDvd,
            .readRepaired = ReadMicroDvd,
            .peakPerByte = 3.25,
        },
    .writing =
        {
            .writeCue = WriteMicroDvdCue,
            .linesPerCue = 1,
            .reworksTextOnWrite = true,
            .peakPerByte = 2.0,
            .timeGrid = MicroDvdTimeGrid,
        },
    .text =
        {
            .textForOtherFormats = MicroDvdTextForOtherFormats,
            .markup = {.microDvdCodes = true},
        },
};

}  // namespace velmora
