/*
 * Tests the WebVTT format end to end. They read bytes through a Converter into a flat cue list,
 * check reader failures that quote the time field they could not parse, and check the writer's
 * signature, header and escapes. They also round-trip written files through both reading modes,
 * check the filter that drops WebVTT-only markup when another format is written, and check
 * detection behind a byte-order mark. Each test builds its own Converter, so no setting carries
 * over from one case to the next.
 */
#include "core/formats/webvtt.h"

#include <gtest/gtest.h>

#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::WriteCues;
using Cues = std::vector<std::string>;

// Loads the bytes as a file would be loaded (any line ends, a byte-order mark) and reads them.
Cues ReadVtt(Converter& c, std::string_view bytes) {
  // The input format is set by hand rather than detected, so inputs without a signature are still
  // read as WebVTT.
  c.indata.LoadFromBytes(bytes);
  c.settings.inputFormat = kWebVtt;
  c.LiesDatei();
  // Lines flattens the result into three entries per cue: start in milliseconds, end in
  // milliseconds, and the text with "<br>" between its lines.
  return Lines(c.outdata);
}

// Besides the two cues, this holds a header after the signature, STYLE, a two-line NOTE, REGION, a
// cue identifier, cue settings after the end time, a bare NOTE and a tab-separated arrow with
// hours. All of it except the cues is skipped.
const std::string kDressed =
    "WEBVTT - Der letzte Zug\n"
    "Kind: captions\n"
    "\n"
    "STYLE\n"
    "::cue { color: white; }\n"
    "\n"
    "NOTE two\n"
    "lines\n"
    "\n"
    "REGION\n"
    "id:r1 width:40%\n"
    "\n"
    "first\n"
    "00:01.000 --> 00:03.520 align:center line:90%\n"
    "Hello,\n"
    "world!\n"
    "\n"
    "NOTE\n"
    "\n"
    "00:00:04.000\t-->\t00:00:06.000\n"
    "<v Ann>Grüße</v>\n";
// 00:01.000 gives 1000 and 00:03.520 gives 3520; the two text lines "Hello," and "world!" join
// with "<br>".
const Cues kDressedCues = {"1000", "3520", "Hello,<br>world!", "4000", "6000", "<v Ann>Grüße</v>"};

// Puts '\r' before every '\n', so "a\nb" becomes "a\r\nb"; the crlf case must read to the same
// cues as the LF text.
std::string WithCrLf(std::string text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

// One table row: the test name suffix, the raw input bytes, and the expected flat cue list.
struct ReadCase {
  const char* name;
  std::string input;
  Cues cues;
};
// Makes gtest print only the case name, not the whole input, when a case fails.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class WebVttReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WebVttReadTable, GivesCueList) {
  Converter c;
  EXPECT_EQ(ReadVtt(c, GetParam().input), GetParam().cues);
}

// Worked times from the table: 59:59.999 is 59*60000+59999 = 3599999, and 123:00:00.001 is
// 123*3600000+1 = 442800001. 596:31:23.647 is 2145600000+1860000+23647 = 2147483647, the largest
// 32-bit int. The lambda makes each name the test's suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebVttReadTable,
    ::testing::Values(
        ReadCase{"header_blocks_identifiers_settings_lf", kDressed, kDressedCues},
        ReadCase{"crlf", WithCrLf(kDressed), kDressedCues},
        ReadCase{
            "lone_cr", "WEBVTT\r\r00:01.000 --> 00:02.000\rA\rB\r", {"1000", "2000", "A<br>B"}},
        ReadCase{"byte_order_mark",
                 "\xEF\xBB\xBFWEBVTT\n\n00:01.000 --> 00:02.000\nA\n",
                 {"1000", "2000", "A"}},
        ReadCase{"short_and_long_times",
                 "WEBVTT\n\n59:59.999 --> 1:00:00.000\nA\n\n"
                 "123:00:00.001 --> 123:00:00.002\nB\n",
                 {"3599999", "3600000", "A", "442800001", "442800002", "B"}},
        ReadCase{"no_blanks_around_the_arrow",
                 "WEBVTT\n\n00:01.000-->00:02.000\nA\n",
                 {"1000", "2000", "A"}},
        ReadCase{"no_blank_line_after_the_signature",
                 "WEBVTT\n00:01.000 --> 00:02.000\nA\n",
                 {"1000", "2000", "A"}},
        ReadCase{"no_signature", "00:01.000 --> 00:02.000\nA\n", {"1000", "2000", "A"}},
        ReadCase{"cue_without_text_and_many_blank_lines",
                 "WEBVTT\n\n\n\n00:01.000 --> 00:02.000\n\n\n\n00:03.000 --> 00:04.000\nB\n\n\n",
                 {"1000", "2000", "", "3000", "4000", "B"}},
        // The next time line ends a text without a blank line, as a WebVTT player reads it.
        ReadCase{"time_line_ends_the_text",
                 "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB\n",
                 {"1000", "2000", "A", "3000", "4000", "B"}},
        ReadCase{"word_that_only_begins_like_note_is_an_identifier",
                 "WEBVTT\n\nNOTEBOOK\n00:01.000 --> 00:02.000\nA\n",
                 {"1000", "2000", "A"}},
        ReadCase{"text_is_kept_byte_for_byte",
                 "WEBVTT\n\n00:01.000 --> 00:02.000\n<c.yellow>a</c> <00:01.500>&amp; \xE4\n",
                 {"1000", "2000", "<c.yellow>a</c> <00:01.500>&amp; \xE4"}},
        ReadCase{"signature_only", "WEBVTT\n", {}},
        // A line with the arrow starts a cue: no other block swallows the cue after it.
        ReadCase{"note_style_and_region_end_at_a_time_line",
                 "WEBVTT\n\nNOTE said\n00:01.000 --> 00:02.000\nA\n\n"
                 "STYLE\n::cue { color: red }\n00:03.000 --> 00:04.000\nB\n\n"
                 "REGION\nid:r\n00:05.000 --> 00:06.000\nC\n",
                 {"1000", "2000", "A", "3000", "4000", "B", "5000", "6000", "C"}},
        ReadCase{"largest_time_every_writer_holds",
                 "WEBVTT\n\n596:31:23.000 --> 596:31:23.647\nA\n",
                 {"2147483000", "2147483647", "A"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebVttRead, SignatureAndHeaderAreThePreamble) {
  Converter c;
  ReadVtt(c, kDressed);
  // The preamble keeps the signature and header lines up to the first blank line, each ended with
  // CR LF though the input used LF.
  EXPECT_EQ(c.LastRead().preamble, "WEBVTT - Der letzte Zug\r\nKind: captions\r\n");
}

// The factor applies before the offset: 1000*2-1500 = 500 and 2250*2-1500 = 3000.
TEST(WebVttRead, Retimes) {
  Converter c;
  c.settings.offsetSeconds = -1.5;
  c.settings.timeFactor = 2;
  EXPECT_EQ(ReadVtt(c, "WEBVTT\n\n00:01.000 --> 00:02.250\nA\n"), (Cues{"500", "3000", "A"}));
}

// One failing case: text appended after a good cue, and the exact failure message expected for it.
struct Failing {
  const char* name;
  std::string input;
  std::string message;
};
void PrintTo(const Failing& c, std::ostream* os) {
  *os << c.name;
}

class WebVttReadFails : public ::testing::TestWithParam<Failing> {};

TEST_P(WebVttReadFails, WithTheTimeItCouldNotRead) {
  Converter c;
  EXPECT_EQ(FailureOf([&] {
              // The good cue in front shows that the failure comes from the appended block, not
              // from the file's start.
              ReadVtt(c, "WEBVTT\n\n00:01.000 --> 00:02.000\nfine\n\n" + GetParam().input);
            }),
            GetParam().message)
      << "no failure";
}

// The message quotes the field as read. For no_end that field is empty, and for
// text_without_time_line it is the block's second line, 'world'. The two oversized times get a
// different message naming the largest time, 596:31:23.647.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebVttReadFails,
    ::testing::Values(
        Failing{"subrip_comma", "00:00:03,000 --> 00:00:04,000\nA\n",
                "'00:00:03,000' ist keine gültige Zeit"},
        Failing{"two_digit_fraction", "00:03.000 --> 00:04.00\nA\n",
                "'00:04.00' ist keine gültige Zeit"},
        Failing{"three_digit_minutes", "100:03.000 --> 100:04.000\nA\n",
                "'100:03.000' ist keine gültige Zeit"},
        // Beyond what the SubRip writer holds in 32 bits: refused as read, in the file's words.
        Failing{"ten_digit_hours", "1234567890:00:03.000 --> 1234567890:00:04.000\nA\n",
                "Zeit '1234567890:00:03.000' ist zu groß: jedes Format fasst höchstens "
                "596:31:23.647"},
        Failing{"one_millisecond_too_many", "00:01.000 --> 596:31:23.648\nA\n",
                "Zeit '596:31:23.648' ist zu groß: jedes Format fasst höchstens 596:31:23.647"},
        Failing{"no_end", "00:03.000 -->\nA\n", "'' ist keine gültige Zeit"},
        Failing{"letter", "00:0x.000 --> 00:04.000\nA\n", "'00:0x.000' ist keine gültige Zeit"},
        // A block that is no cue and no NOTE, STYLE or REGION would be lost: it fails instead.
        Failing{"text_without_time_line", "Hello\nworld\n", "'world' ist keine gültige Zeit"},
        Failing{"lone_line", "Hello\n", "'Hello' ist keine gültige Zeit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebVttWrite, SignatureHeaderAndCues) {
  Converter c;
  // The header editor's text: its blank lines would end the header early, so they go.
  c.settings.outputHeader = "Kind: captions\r\n\r\nLanguage: de\nRegion\r\n";
  // "-5" is written as zero, "<BR>" in upper case splits lines, and 360000000 ms is 100 hours, so
  // the hour field grows to three digits. An empty text still gets its line, and every cue ends
  // with a blank line.
  EXPECT_EQ(WriteCues(c, kWebVtt,
                      {"-5", "1000", "Zwei<BR>Zeilen",  //
                       "3600000", "360000000", "",      //
                       "1", "2", "<font color=red>x</font>"}),
            (Cues{"WEBVTT", "Kind: captions", "Language: de", "Region", "",  //
                  "00:00:00.000 --> 00:00:01.000", "Zwei", "Zeilen", "",     //
                  "01:00:00.000 --> 100:00:00.000", "", "",                  //
                  "00:00:00.001 --> 00:00:00.002", "<font color=red>x</font>", ""}));
  // The header's blank lines are dropped and its LF and CR LF ends both become separate lines,
  // followed by one blank line before the cues.
  c.settings.outputHeader.clear();
  // With no header and no cues, only the signature and one blank line remain.
  EXPECT_EQ(WriteCues(c, kWebVtt, {}), (Cues{"WEBVTT", ""}));
}

TEST(WebVttWrite, NoTextLineEndsOrStartsACue) {
  // "<br>A<br><br> <br>B<br>" becomes A, " ", B: empty lines at either end and doubled ones go,
  // but a single space stays. "<br>" alone stays two empty lines, and every "-->" becomes
  // "--&gt;", even inside "--->".
  Converter c;
  // Blank lines inside a text go, a text of blank lines only stays as it was; a line of blanks
  // is text to every WebVTT reader; an arrow would make a time line.
  EXPECT_EQ(WriteCues(c, kWebVtt,
                      {"0", "1000", "<br>A<br><br> <br>B<br>",     //
                       "1000", "2000", "<br>",                     //
                       "2000", "3000", "00:04.000 --> 00:05.000",  //
                       "3000", "4000", "a-->b--->c"}),
            (Cues{"WEBVTT", "",                                                       //
                  "00:00:00.000 --> 00:00:01.000", "A", " ", "B", "",                 //
                  "00:00:01.000 --> 00:00:02.000", "", "", "",                        //
                  "00:00:02.000 --> 00:00:03.000", "00:04.000 --&gt; 00:05.000", "",  //
                  "00:00:03.000 --> 00:00:04.000", "a--&gt;b---&gt;c", ""}));
}

// Hostile texts written as WebVTT read back as the same cues in both readings, and as SubRip
// the reader's escapes are the characters again.
TEST(WebVttWrite, HostileTextsReadBackAsTheyWere) {
  // Texts that pose as a time line, a NOTE block, an escaped tag, and the signature.
  const Cues cues = {"1000", "2000", "00:09.000 --> 00:10.000<br>NOTE x",  //
                     "3000", "4000", "--> <br>&lt;b&gt; --&gt;",           //
                     "5000", "6000", "WEBVTT"};
  Converter c;
  const Cues written = WriteCues(c, kWebVtt, cues);
  std::string file;
  // The written lines are joined with LF to form the file read back.
  for (const auto& line : written) file += line + "\n";
  // Both readings must give the same cues with an empty report, so the written file needs no
  // repair.
  for (Reading reading : {Reading::Strict, Reading::Repair}) {
    Converter back;
    back.indata.LoadFromBytes(file);
    back.settings.inputFormat = kWebVtt;
    back.LiesDatei(reading);
    // "--&gt;" and "&lt;b&gt;" stay escaped in the cues read; they are decoded only when another
    // format is written.
    EXPECT_EQ(Lines(back.outdata), (Cues{"1000", "2000", "00:09.000 --&gt; 00:10.000<br>NOTE x",  //
                                         "3000", "4000", "--&gt; <br>&lt;b&gt; --&gt;",           //
                                         "5000", "6000", "WEBVTT"}));
    EXPECT_TRUE(back.Report().Empty());
    back.settings.outputFormat = kSubRip;
    back.BuildOutput();
    // As SubRip, "&lt;b&gt;" becomes "<b>", "--&gt;" becomes "-->", "<br>" splits lines, and cues
    // are numbered from 1.
    EXPECT_EQ(Lines(back.outdata),
              (Cues{"1", "00:00:01,000 --> 00:00:02,000", "00:09.000 --> 00:10.000", "NOTE x", "",
                    "2", "00:00:03,000 --> 00:00:04,000", "--> ", "<b> -->", "",  //
                    "3", "00:00:05,000 --> 00:00:06,000", "WEBVTT", ""}));
  }
}

// The header is cleared only when it equals the SAMI default; any other text is kept.
TEST(WebVttWrite, ChoosingItDropsOnlyASamiHeader) {
  ConversionSettings s;
  s.outputHeader = std::string(defaultSamiHeader);
  ChooseOutputFormat(s, kWebVtt);
  EXPECT_EQ(s.outputHeader, "");
  s.outputHeader = "Kind: captions";
  ChooseOutputFormat(s, kWebVtt);
  EXPECT_EQ(s.outputHeader, "Kind: captions");
}

TEST(WebVttTextForOtherFormats, DropsWhatOnlyWebVttPlayersUnderstand) {
  // Voice, class, timestamp, lang and ruby tags go while their content stays. b, i, u, font and
  // unknown tags pass through, as do a lone "<" or ">" and, with references set, "&amp;".
  const std::pair<std::string, std::string> cases[] = {
      {"<v Ann>Hi</v>", "Hi"},
      {"<v.loud Ann Lee>Hi", "Hi"},
      {"<c.yellow.bg_blue>x</c> <c>y</c>", "x y"},
      {"one<00:00:01.000> two<01.500>", "one two"},
      {"<lang de>ja</lang>", "ja"},
      {"<ruby>漢<rt>kan</rt></ruby>", "漢kan"},
      {"<b>b</b> <i>i</i> <u>u</u> <font color=red>f</font>",
       "<b>b</b> <i>i</i> <u>u</u> <font color=red>f</font>"},
      {"<vertical> <class> <br>", "<vertical> <class> <br>"},
      {"a < b > c, x<3, &amp;", "a < b > c, x<3, &amp;"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(WebVttTextForOtherFormats(text, TextMarkup{.references = true}), expected) << text;
  }
}

TEST(WebVttTextForOtherFormats, DecodesItsEscapesUnlessTheOtherFormatReadsThem) {
  // Decoding runs once: "&amp;lt;" gives "&lt;", "&lt;b&gt;" gives "<b>", "&amp;" gives "&".
  // "&nbsp;" and "&gt" without a semicolon stay as they are.
  const std::string input =
      "WEBVTT\n\n00:01.000 --> 00:02.000\n<v Ann>a &lt;b&gt; &amp;lt; &amp; &nbsp;&gt\n";
  const std::pair<FormatCode, std::string> cases[] = {
      {kSubRip, "a <b> &lt; & &nbsp;&gt"},
      {kSubViewer, "a <b> &lt; & &nbsp;&gt"},
      {kMicroDvd, "a <b> &lt; & &nbsp;&gt"},
      {kSami, "a &lt;b&gt; &amp;lt; &amp; &nbsp;&gt"},
  };
  for (const auto& [out, text] : cases) {
    Converter c;
    ReadVtt(c, input);
    c.settings.outputFormat = out;
    c.BuildOutput();
    const std::string all = c.outdata.Text();
    // Searched as a substring, since the output holds time lines and numbering around the text.
    EXPECT_NE(all.find(text), std::string::npos) << all;
  }
}

TEST(WebVttTextForOtherFormats, AppliesOnlyWhenAnotherFormatIsWritten) {
  const std::string input = "WEBVTT\n\n00:01.000 --> 00:02.000\n<v Ann>Hi <c.x>there</c>\n";
  for (FormatCode out : {kSubRip, kWebVtt}) {
    Converter c;
    ReadVtt(c, input);
    c.settings.outputFormat = out;
    c.BuildOutput();
    // For WebVTT the text follows the signature, a blank line and the time line; for SubRip it
    // follows the number and the time line. Only WebVTT keeps the tags.
    EXPECT_EQ(c.outdata[out == kWebVtt ? 3 : 2],
              out == kWebVtt ? "<v Ann>Hi <c.x>there</c>" : "Hi there");
  }
}

TEST(WebVttDetect, ByteOrderMarkBeforeTheSignature) {
  LineBuffer b;
  // Detection must see the signature behind the UTF-8 byte-order mark, with CR LF line ends.
  b.LoadFromBytes("\xEF\xBB\xBFWEBVTT\r\n\r\n");
  EXPECT_EQ(DetectFormat(b), kWebVtt);
}

}  // namespace
}  // namespace velmora
