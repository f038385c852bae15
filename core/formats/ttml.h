#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "core/formattable.h"

namespace velmora {

inline constexpr FormatCode kTtml{7};

// The namespaces of Timed Text documents: today's, and those of the two drafts that DFXP files
// from older tools still carry. Styling and parameter attributes live in "<namespace>#styling"
// and "<namespace>#parameter".
inline constexpr std::string_view kTtmlNamespaces[] = {
    "http://www.w3.org/ns/ttml",
    "http://www.w3.org/2006/10/ttaf1",
    "http://www.w3.org/2006/04/ttaf1",
};

// Reads the document with an XML parser. A document type declaration is refused (so no entity
// is ever declared, and no file or address is ever read through a document), and so is a
// reference to an entity beyond the five of XML; a document that is not well-formed fails with
// its line. The strict reading fails on a time expression it cannot read; the repair reading
// leaves out the paragraph (or the division) that carries it and reports it.
ReadResult ReadTtml(ReadContext& ctx);
// Detection: the first element (after XML declaration, comments, processing instructions and
// a document type declaration, which the reader then refuses with its own words) is tt, in
// one of the namespaces above, with a prefix or without, or in no namespace at all.
bool DetectTtml(const LineBuffer& lines);
bool DetectTtmlRepaired(const LineBuffer& lines, size_t first);

// The encoding a Timed Text document is read in when it has no byte-order mark and the user
// named none: the XML declaration's, UTF-8 without one (as XML says). Nothing for lines that
// are no such document.
std::optional<Encoding> TtmlDeclaredEncoding(const LineBuffer& lines);

// The document's opening: XML declaration, root, a head with the one style and the region
// every paragraph uses, and the opening of body and div. TTML has no header of the user's.
void WriteTtmlHead(const std::string& header, LineBuffer& out);
// One paragraph per cue; k counts from 0.
void WriteTtmlCue(WriteContext& c, LineBuffer& out, size_t k, const Cue& cue);
void WriteTtmlTail(LineBuffer& out);

// The text of one cue as a paragraph's content: "&", "<" and ">" escaped unless they already
// are a reference, "<br>" as <br/>, <i>, <b>, <u> and <font color> as spans with styling;
// other tags are left out. Text that is no valid UTF-8 or that XML cannot hold becomes U+FFFD.
std::string TtmlParagraphContent(std::string_view text);

// The reader writes "&lt;", "&gt;" and "&amp;" for the characters in its cue text; formats that
// read no references get the characters back.
std::string TtmlTextForOtherFormats(std::string_view text, const TextMarkup& target);

inline constexpr std::string_view kTtmlSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<tt xmlns=\"http://www.w3.org/ns/ttml\"\r\n"
    "    xmlns:tts=\"http://www.w3.org/ns/ttml#styling\"\r\n"
    "    xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\"\r\n"
    "    ttp:frameRate=\"25\" xml:lang=\"en\">\r\n"
    "  <head>\r\n"
    "    <styling>\r\n"
    "      <style xml:id=\"whisper\" tts:fontStyle=\"italic\"/>\r\n"
    "    </styling>\r\n"
    "  </head>\r\n"
    "  <body>\r\n"
    "    <div begin=\"2s\">\r\n"
    "      <p begin=\"00:00:00.500\" end=\"00:00:03.000\">Is the ferry<br/>still "
    "running?</p>\r\n"
    "      <p begin=\"00:00:03:20\" dur=\"2.4s\">Only until nine.</p>\r\n"
    "      <p begin=\"7s\" end=\"9.75s\" style=\"whisper\">(horn sounds)</p>\r\n"
    "      <p begin=\"00:00:10.400\" end=\"00:00:13.900\">Then we'd better\r\n"
    "        <span tts:fontWeight=\"bold\">run</span>.</p>\r\n"
    "    </div>\r\n"
    "  </body>\r\n"
    "</tt>\r\n";

inline constexpr FormatInfo kTtmlFormat{
    .code = kTtml,
    .identity =
        {
            .key = "tt",
            .name = "TTML",
            .caption = "&TTML Format",
            .captionLine = 71,
            .filter = "TTML Dateien (*.ttml *.dfxp *.xml)|*.ttml;*.dfxp;*.xml",
            .filterLine = 72,
            .extension = "ttml",
            .sample = kTtmlSample,
        },
    .detection =
        {
            // Last: every file another rule claims today stays that format.
            .detectRank = 100,
            .detect = DetectTtml,
            .detectRepaired = DetectTtmlRepaired,
            .declaredEncoding = TtmlDeclaredEncoding,
        },
    .reading =
        {
            .read = ReadTtml,
            .readRepaired = ReadTtml,
            .peakPerByte = 14.75,
        },
    .writing =
        {
            .writeHead = WriteTtmlHead,
            .writeCue = WriteTtmlCue,
            .writeTail = WriteTtmlTail,
            .linesPerCue = 1,
            .writesBelowZeroAsZero = true,
            .reworksTextOnWrite = true,
            .peakPerByte = 1.75,
        },
    .text =
        {
            .textForOtherFormats = TtmlTextForOtherFormats,
            // What TtmlParagraphContent makes spans of.
            .markup = {.references = true, .colour = true},
            .readsUnicode = true,
            .writesUtf8 = true,
        },
};

}  // namespace velmora
