#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kWebVtt{5};

// The first line of every WebVTT file, and what detection looks for.
inline constexpr std::string_view kWebVttSignature = "WEBVTT";

ReadResult ReadWebVtt(ReadContext& ctx);
// The repair reading reads blocks exactly as browsers do (the W3C parsing rules): a line of
// blanks is no blank line, a line with an arrow is a time line wherever it stands in a block's
// first two lines and begins a new block further down, NUL is read as U+FFFD. A cue whose time
// line cannot be read, whose time is too large for the other formats, or whose text shows
// nothing is left out, and so is a block without a time line; the report says so, except for
// NOTE, STYLE and REGION blocks.
ReadResult ReadWebVttRepaired(ReadContext& ctx);
// Detection: the signature at the start of the first line; by content, at the start of the
// first line that is not blank, blanks before it allowed. Tried first: the other formats'
// first-line rules never match the signature, so only SubViewer's search for a time line
// anywhere could have claimed such a file.
bool DetectWebVtt(const LineBuffer& lines);
bool DetectWebVttRepaired(const LineBuffer& lines, size_t first);
// "WEBVTT", the header's lines (the header editor's text: what follows the signature) and the
// blank line that ends the header.
void WriteWebVttHead(const std::string& header, LineBuffer& out);
// The output lines of cue k (counting from 0).
void WriteWebVttCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);

// The output header after the user picks WebVTT output: a SAMI header (first character "<")
// is dropped, any other header stays, as for SubViewer.
std::string WebVttOutputHeader(const std::string& current);

// A cue text as the other formats carry it: without the class, voice, language and ruby
// spans and the inline timestamps, which only WebVTT players understand and the others would
// show as text; <b>, <i>, <u> and every other byte stay. "&lt;", "&gt;" and "&amp;" become the
// characters they stand for, unless the other format reads them too (SAMI).
std::string WebVttTextForOtherFormats(std::string_view text, const TextMarkup& target);

// A small file of the format, as the window shows it beside the format's button.
inline constexpr std::string_view kWebVttSample =
    "WEBVTT\r\n"
    "Kind: captions\r\n"
    "Language: en\r\n"
    "\r\n"
    "NOTE Typed from the festival print\r\n"
    "\r\n"
    "1\r\n"
    "00:00:02.500 --> 00:00:05.000 line:85%\r\n"
    "<v Mara>Is the ferry still running?\r\n"
    "\r\n"
    "2\r\n"
    "00:00:05.800 --> 00:00:08.200\r\n"
    "<v Jonas>Only until nine.\r\n"
    "\r\n"
    "00:00:09.000 --> 00:00:11.750\r\n"
    "(horn sounds)\r\n"
    "\r\n"
    "00:00:12.400 --> 00:00:15.900\r\n"
    "Then we'd better run.\r\n"
    "<i>Both laugh.</i>\r\n";

inline constexpr FormatInfo kWebVttFormat{
    .code = kWebVtt,
    .identity =
        {
            .key = "vt",
            .name = "WebVTT",
            .caption = "&WebVTT Format",
            .captionLine = 57,
            .filter = "WebVTT Dateien (*.vtt)|*.vtt",
            .filterLine = 58,
            .extension = "vtt",
            .sample = kWebVttSample,
        },
    .detection =
        {
            .detectRank = 10,
            .detect = DetectWebVtt,
            .detectRepaired = DetectWebVttRepaired,
        },
    .reading =
        {
            .read = ReadWebVtt,
            .readRepaired = ReadWebVttRepaired,
            .peakPerByte = 3.25,
        },
    .writing =
        {
            .header = true,
            .writeHead = WriteWebVttHead,
            .outputHeader = WebVttOutputHeader,
            .writeCue = WriteWebVttCue,
            .linesPerCue = 4,
            .writesBelowZeroAsZero = true,
            .peakPerByte = 0.5,
        },
    .text =
        {
            .textForOtherFormats = WebVttTextForOtherFormats,
            .markup = {.references = true, .alignment = true},
            .writesUtf8 = true,
        },
};

}  // namespace velmora
