/*
 * Tests the SAMI reader and writer at three levels: the line helpers SamiSyncTime, SamiTextAfterP
 * and FindTextFrom called directly, whole reads through a Converter's LiesDatei, and writes
 * through WriteCues. Read results are flat lists of start, end and text, compared whole, so a cue
 * that gains or loses an end shows up as a shifted list. A RecordingObserver is attached before
 * reading to count reports of a missing BODY tag. Failing reads are checked through FailureOf,
 * which gives the message text, together with what the reader had already put in outdata.
 */
#include "core/formats/sami.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "core/failure.h"
#include "core/settings.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::FileText;
using testing::Lines;
using testing::ReadCues;
using testing::WriteCues;
using Cues = std::vector<std::string>;

// Counts missing-BODY reports, so a test can check how often the reader gave one.
class RecordingObserver : public ConversionObserver {
 public:
  void ReportMissingSamiBody() override { ++missingBody; }
  int missingBody = 0;
};

// SamiSyncTime matches the tag in any case and keeps a minus sign. SamiTextAfterP also finds "<p>"
// in any case and returns everything after it, closing tags included.
TEST(SamiParts, SyncTimeAndTextAfterP) {
  Converter c;
  EXPECT_EQ(SamiSyncTime(Retimer(c.settings), "<SYNC Start=100><P>Hi"), "100");
  EXPECT_EQ(SamiSyncTime(Retimer(c.settings), "<sync start=-20>"), "-20");
  EXPECT_EQ(SamiTextAfterP("<SYNC Start=100><P>Hi"), "Hi");
  EXPECT_EQ(SamiTextAfterP("<SYNC Start=100><p>A<br>B</p>"), "A<br>B</p>");
  EXPECT_EQ(SamiTextAfterP("<SYNC Start=100><P>"), "");
  // Without "<p>" the text starts at the third character.
  EXPECT_EQ(SamiTextAfterP("<SYNC Start=100>Hi"), "YNC Start=100>Hi");
  // Strings too short to reach the third character give empty text.
  EXPECT_EQ(SamiTextAfterP("ab"), "");
  EXPECT_EQ(SamiTextAfterP(""), "");
  // A Retimer is built for each call, so the new offset applies: 1000 ms + 2500 ms gives "3500".
  c.settings.offsetSeconds = 2.5;
  EXPECT_EQ(SamiSyncTime(Retimer(c.settings), "<SYNC Start=1000><P>x"), "3500");
}

// 2^31 + 4096 bytes puts every position checked past the largest 32-bit signed value.
// MAP_NORESERVE on a private anonymous map commits no memory up front; only the first and last
// pages are written.
TEST(SamiParts, PositionsBeyondTwoGigabytes) {
  // A line of 2 GiB and more, mapped without memory behind it: the untouched pages read as
  // zero bytes.
  constexpr size_t kSize = (size_t{1} << 31) + 4096;
  void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* p = static_cast<char*>(map);
  // The prefix is 12 characters long, so the search for ">" starts right after "Start=".
  std::memcpy(p, "<SYNC Start=", 12);
  std::memcpy(p + kSize - 5, "><P>x", 5);
  const std::string_view line(p, kSize);
  // Positions come back one greater than the zero-based offsets: the ">" written at byte kSize-5
  // is reported as kSize-4, and "<p>" at kSize-4 as kSize-3.
  EXPECT_EQ(FindTextFrom(line, ">", 12), static_cast<int64_t>(kSize - 4));
  EXPECT_EQ(FindTextFrom(line, "<p>", 1), static_cast<int64_t>(kSize - 3));
  EXPECT_EQ(SamiTextAfterP(line), "x");
  // The digits are two gigabytes of NUL: no number, and a message of one short line.
  Converter c;
  // The message quotes only the first 19 characters of the value, each NUL escaped as "\x00",
  // followed by an ellipsis.
  std::string zeros;
  for (int i = 0; i < 19; ++i) zeros += "\\x00";
  EXPECT_EQ(FailureOf([&] { SamiSyncTime(Retimer(c.settings), line); }),
            "'" + zeros + "…' ist kein gültiger Integerwert");
  ::munmap(map, kSize);
}

// The third cue's start of 3600040 shows that times past an hour are read in full. The preamble
// keeps the file's text from its first byte, line break included.
TEST(SamiRead, StyledHeadIsSkipped) {
  Converter c;
  c.LoadInput(Fixture("styled_head.smi"));
  c.settings.inputFormat = kSami;
  c.LiesDatei();
  EXPECT_EQ(Lines(c.outdata), (Cues{"1000", "3520", "Hello,<br>world!",     //
                                    "4000", "6000", "{Y:i}Grüße aus Köln",  //
                                    "3600040", "3602000", "Last <i>one</i>"}));
  // Body text only: after the BODY tag's ">", leading empty lines gone.
  EXPECT_EQ(c.indata[0], "<SYNC Start=1000><P>Hello,<br>world!");
  EXPECT_EQ(c.LastRead().preamble.substr(0, 8), "<SAMI>\r\n");
}

// The body is appended after "<SAMI><BODY>\r\n"; cues are flat triples of start, end and text.
struct ReadCase {
  const char* name;
  std::string body;  // the lines after "<BODY>"
  Cues cues;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class SamiReadTable : public ::testing::TestWithParam<ReadCase> {};

// The BODY tag is always present here, so no report may be given.
TEST_P(SamiReadTable, GivesCueList) {
  Converter c;
  RecordingObserver observer;
  c.observer = &observer;
  EXPECT_EQ(ReadCues(c, kSami, "<SAMI><BODY>\r\n" + GetParam().body), GetParam().cues);
  EXPECT_EQ(observer.missingBody, 0);
}

// The cases show the reader's pairing: a SYNC line is a cue whose end is the start of the next
// line, and a next line with "<br>" or nothing after "<P>" is only an end marker. A line that
// breaks the pairing leaves the cue without an end and puts the rest out of step. Paragraphs with
// a class are skipped, and the body's last line is never read as a cue.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamiReadTable,
    ::testing::Values(
        ReadCase{"end_marker_with_br",
                 FileText({"<SYNC Start=1000><P>Hi", "<SYNC Start=32876><P><br>", "</BODY>"}),
                 {"1000", "32876", "Hi"}},
        ReadCase{"end_marker_empty_and_capital_br",
                 FileText({"<SYNC Start=1000><P>a", "<SYNC Start=2000><P>", "<SYNC Start=3000><P>b",
                           "<SYNC Start=4000><P><BR>", "</BODY>"}),
                 {"1000", "2000", "a", "3000", "4000", "b"}},
        ReadCase{"next_cue_gives_the_end",
                 FileText({"<SYNC Start=1000><P>a", "<SYNC Start=2000><P>b",
                           "<SYNC Start=3000><P><br>", "</BODY>"}),
                 {"1000", "2000", "a", "2000", "3000", "b"}},
        // A non-breaking space is text: it ends the cue before and starts a cue of its own.
        ReadCase{"nbsp_is_a_cue_of_its_own",
                 FileText({"<SYNC Start=1000><P>a", "<SYNC Start=2000><P>&nbsp;",
                           "<SYNC Start=3000><P><br>", "</BODY>"}),
                 {"1000", "2000", "a", "2000", "3000", "&nbsp;"}},
        ReadCase{"sync_without_p",
                 FileText({"<SYNC Start=1000>Hi", "<SYNC Start=2000><P><br>", "</BODY>"}),
                 {"1000", "2000", "YNC Start=1000>Hi"}},
        ReadCase{"lower_case_tags_and_closing_tags",
                 FileText({"<sync start=1000><p>a</p></sync>", "<sync start=2000><p><br>", "x"}),
                 {"1000", "2000", "a</p></sync>"}},
        ReadCase{"class_paragraphs_are_ignored",
                 FileText({"<SYNC Start=1000><P Class=ENCC>a", "<SYNC Start=2000><P class=ENCC>",
                           "</BODY>"}),
                 {}},
        ReadCase{"indented_cue_is_recognised",
                 FileText({"  <SYNC Start=1000><P>a  ", "<SYNC Start=2000><P><br>", "</BODY>"}),
                 {"1000", "2000", "a"}},
        // The indented end marker gives no end but is consumed: out of step from here on.
        ReadCase{"indented_end_marker_gives_no_end",
                 FileText({"<SYNC Start=1000><P>a", "  <SYNC Start=2000><P><br>",
                           "<SYNC Start=3000><P>b", "<SYNC Start=4000><P><br>", "</BODY>"}),
                 {"1000", "a", "3000", "4000", "b"}},
        // The end marker that follows is then read as a cue of its own.
        ReadCase{"continuation_line_gives_no_end",
                 FileText({"<SYNC Start=1000><P>a", "second line", "<SYNC Start=3000><P><br>",
                           "</BODY>"}),
                 {"1000", "a", "3000", "<br>"}},
        ReadCase{"short_continuation_is_an_end_marker_without_time",
                 FileText({"<SYNC Start=1000><P>a", "b.", "<SYNC Start=3000><P>c",
                           "<SYNC Start=4000><P><br>", "</BODY>"}),
                 {"1000", "a", "3000", "4000", "c"}},
        ReadCase{"blank_line_is_an_end_marker_without_time",
                 FileText({"<SYNC Start=1000><P>a", "", "<SYNC Start=2000><P><br>", "</BODY>"}),
                 {"1000", "a", "2000", "<br>"}},
        ReadCase{"cue_on_the_last_line_is_never_read",
                 FileText({"<SYNC Start=1000><P>a", "<SYNC Start=2000><P>b"}),
                 {"1000", "2000", "a"}},
        ReadCase{"empty_body", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tag is found in any case, may carry attributes over several lines, and the body begins after
// its ">". The cues end with a line "x" because the last line is never read.
TEST(SamiRead, BodyTag) {
  struct Case {
    const char* name;
    std::string input;
    Cues cues;
    int missingBody;
  };
  const std::string cues = FileText({"<SYNC Start=1000><P>a", "<SYNC Start=2000><P><br>", "x"});
  const Case cases[] = {
      {"small_letters", "<sami><body>\r\n" + cues, {"1000", "2000", "a"}, 0},
      {"with_attributes_over_two_lines",
       "<SAMI>\r\n<BODY\r\n  BGCOLOR=black>" + cues,
       {"1000", "2000", "a"},
       0},
      // The first cue shares the line with the BODY tag.
      {"cue_on_the_body_line",
       "<SAMI><BODY><SYNC Start=1000><P>a\r\n<SYNC Start=2000><P><br>\r\nx\r\n",
       {"1000", "2000", "a"},
       0},
      {"no_closing_bracket_leaves_an_empty_body", "<SAMI>\r\n<BODY\r\nx\r\ny\r\n", {}, 0},
      {"missing", "<SAMI>\r\n" + cues, {}, 1},
  };
  for (const Case& k : cases) {
    Converter c;
    RecordingObserver observer;
    c.observer = &observer;
    EXPECT_EQ(ReadCues(c, kSami, k.input), k.cues) << k.name;
    EXPECT_EQ(observer.missingBody, k.missingBody) << k.name;
  }
}

// After the first read, indata begins with the body's first line, as StyledHeadIsSkipped shows, so
// a second read finds no BODY tag, gives no cues and gives one report.
TEST(SamiRead, SecondReadOfTheSameInputFindsNoBody) {
  Converter c;
  RecordingObserver observer;
  c.observer = &observer;
  ReadCues(c, kSami,
           FileText({"<SAMI><BODY>", "<SYNC Start=1000><P>a", "<SYNC Start=2000><P>", "x"}));
  c.LiesDatei();
  EXPECT_EQ(c.outdata.Count(), 0u);
  EXPECT_EQ(observer.missingBody, 1);
}

// The value quoted is the text taken from after "Start=" up to ">": quotes, a trailing space and a
// second attribute all become part of it. Without "=" the text runs from the start of the line,
// and without ">" it is empty. Reading stops there: the earlier cue stays, and the 4000 line is
// never read.
TEST(SamiRead, BadTimeStopsReadingAndKeepsEarlierCues) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"<SYNC Start=\"3000\"><P>b", "'\"3000\"' ist kein gültiger Integerwert"},
      {"<SYNC Start=3000 ><P>b", "'3000 ' ist kein gültiger Integerwert"},
      {"<SYNC Start=3000 End=4000><P>b", "'3000 End=4000' ist kein gültiger Integerwert"},
      {"<SYNC Start 3000><P>b", "'<SYNC Start 3000' ist kein gültiger Integerwert"},
      {"<SYNC Start=3000", "'' ist kein gültiger Integerwert"},
      {"<SYNC Start=9999999999><P>b", "'9999999999' ist kein gültiger Integerwert"},
  };
  for (const Case& k : cases) {
    Converter c;
    c.indata.SetText(FileText({"<BODY>", "<SYNC Start=1000><P>a", "<SYNC Start=2000><P><br>",
                               k.line, "<SYNC Start=4000><P><br>", "x"}));
    c.settings.inputFormat = kSami;
    EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), k.message) << k.line;
    EXPECT_EQ(Lines(c.outdata), (Cues{"1000", "2000", "a"})) << k.line;
  }
}

// The header comes first, even when empty, then two lines per cue: the start with its text, then
// the end with "<br>". An empty text leaves "<P>" bare, times are copied as given, "-0" included,
// and a triple left incomplete at the end is dropped.
TEST(SamiWrite, HeaderTwoLinesPerCueAndClosingLines) {
  struct Case {
    const char* name;
    std::string header;
    Cues cueList;
    Cues lines;
  };
  const Case cases[] = {
      {"empty_header",
       "",
       {"1000", "2500", "A<br>B", "-1500", "-0", ""},
       {"", "<SYNC start=1000><P>A<br>B", "<SYNC start=2500><P><br>", "<SYNC start=-1500><P>",
        "<SYNC start=-0><P><br>", "</BODY>", "</SAMI>"}},
      {"leftover_lines_ignored",
       "<SAMI><BODY>",
       {"1", "2", "x", "3"},
       {"<SAMI><BODY>", "<SYNC start=1><P>x", "<SYNC start=2><P><br>", "</BODY>", "</SAMI>"}},
      {"empty_cue_list", "", {}, {"", "</BODY>", "</SAMI>"}},
  };
  for (const Case& k : cases) {
    Converter c;
    c.settings.outputHeader = k.header;
    EXPECT_EQ(WriteCues(c, kSami, k.cueList), k.lines) << k.name;
  }
}

// With an empty header and no cues only "", "</BODY>" and "</SAMI>" are written, so the twelve
// lines before "</BODY>" here all come from the default header, including its placeholder SYNC
// line.
TEST(SamiWrite, DefaultHeaderWithoutCues) {
  Converter c;
  c.settings.outputHeader = std::string(defaultSamiHeader);
  Cues lines = WriteCues(c, kSami, {});
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "<SAMI><HEAD>");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "<BODY>");
  EXPECT_EQ(lines[11], "<SYNC start=  0><P Class=SUBTTL><br>");
  EXPECT_EQ(lines[12], "</BODY>");
  EXPECT_EQ(lines[13], "</SAMI>");
}

// A header is kept only when it begins with "<SAMI>"; empty text, other text or a leading space
// give the default.
TEST(SamiOutputHeader, KeepsOnlyASamiHeader) {
  const std::string defaults(defaultSamiHeader);
  EXPECT_EQ(SamiOutputHeader(""), defaults);
  EXPECT_EQ(SamiOutputHeader("[INFORMATION]"), defaults);
  EXPECT_EQ(SamiOutputHeader(" <SAMI>"), defaults);
  EXPECT_EQ(SamiOutputHeader("<SAMI><BODY>"), "<SAMI><BODY>");
}

}  // namespace
}  // namespace velmora
