#pragma once

// Two formats that exist only in this test program, added to the format table as its eighth
// and ninth rows: what a new format costs is its files and its row, nothing else.
//
//   ZL1                  a plain-text list: a signature line, then one cue per line,
//   1000 2500 one|two    start and end in milliseconds, "|" between the text's lines.
//
//   "ZB" 0 1 CR LF       a binary file: a signature, then one record per cue, each its start
//   start end length     and end (4 bytes each) and its text's length (2 bytes), little
//   text CR LF           endian, then the text and CR LF.

#include "core/formattable.h"

namespace velmora::extrarows {

inline constexpr FormatCode kZl{8};
inline constexpr FormatCode kZb{9};

ReadResult ReadZl(ReadContext& ctx);
void WriteZlHead(const std::string& header, LineBuffer& out);
void WriteZlCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);
bool DetectZl(const LineBuffer& lines);
bool DetectZlRepaired(const LineBuffer& lines, size_t first);

ReadResult ReadZb(ReadContext& ctx);
void WriteZbHead(const std::string& header, LineBuffer& out);
void WriteZbCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);
bool DetectZb(const LineBuffer& lines);
bool DetectZbRepaired(const LineBuffer& lines, size_t first);

inline constexpr FormatInfo kZlFormat{
    .code = kZl,
    .identity =
        {
            .key = "zl",
            .name = "ZL",
            .caption = "&ZL list",
            // Lines beyond every real text's, as a new format takes the next free ones.
            .captionLine = 300,
            .filter = "ZL Dateien (*.zl)|*.zl",
            .filterLine = 301,
            .extension = "zl",
            .sample = "ZL1\r\n1000 2500 one|two\r\n",
        },
    .detection =
        {
            .detectRank = 110,
            .detect = DetectZl,
            .detectRepaired = DetectZlRepaired,
        },
    .reading =
        {
            .read = ReadZl,
            .readRepaired = ReadZl,
        },
    .writing =
        {
            .writeHead = WriteZlHead,
            .writeCue = WriteZlCue,
            .linesPerCue = 1,
        },
    .text =
        {
            .markup = {.italicBoldUnderline = false},
        },
};

inline constexpr FormatInfo kZbFormat{
    .code = kZb,
    .identity =
        {
            .key = "zb",
            .name = "ZB",
            .caption = "Z&B binary",
            .captionLine = 302,
            .filter = "ZB Dateien (*.zb)|*.zb",
            .filterLine = 303,
            .extension = "zb",
            .sample = "",
        },
    .detection =
        {
            .detectRank = 111,
            .detect = DetectZb,
            .detectRepaired = DetectZbRepaired,
        },
    .reading =
        {
            .read = ReadZb,
            .readRepaired = ReadZb,
        },
    .writing =
        {
            .writeHead = WriteZbHead,
            .writeCue = WriteZbCue,
            .linesPerCue = 1,
        },
    .text =
        {
            .markup = {.italicBoldUnderline = false},
        },
};

}  // namespace velmora::extrarows

#define VELMORA_EXTRA_ROWS extrarows::kZlFormat, extrarows::kZbFormat,
