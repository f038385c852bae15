/*
 * Tests the SubViewer reader and writer through a Converter. Reading turns each time line and the
 * text line after it into three cue-list entries: start in ms, end in ms, and the text with [br]
 * turned into <br>. The retiming settings are applied on the way. Writing puts the output header
 * first and then two lines per cue. Failures are compared by their message text through FailureOf.
 * Each test builds its own Converter, so no settings carry over from one case to the next.
 */
#include "core/formats/subviewer.h"

#include <gtest/gtest.h>

#include "core/failure.h"
#include "core/formats/sami.h"
#include "core/settings.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::FileText;
using testing::Lines;
using testing::ReadCues;
using testing::WriteCues;
using Cues = std::vector<std::string>;

// The fixture opens with an [INFORMATION] block. LiesDatei has to take those lines out of indata
// and keep them in LastRead().preamble before parsing cues, so that parsing starts at the first
// time line.
TEST(SubViewerRead, InformationHeaderIsSkippedAndKeptAsPreamble) {
  Converter c;
  c.LoadInput(Fixture("information.sub"));
  c.settings.inputFormat = kSubViewer;
  c.LiesDatei();
  // Each time field gives hours, minutes, seconds and hundredths. For example 00:00:03.52 is
  // 3*1000 + 52*10 = 3520 ms. Style codes such as {Y:i} pass through untouched.
  EXPECT_EQ(Lines(c.outdata), (Cues{"1000", "3520", "Hello,<br>world!",     //
                                    "4000", "6000", "{Y:i}Grüße aus Köln",  //
                                    "3600040", "3602000", "Last <i>one</i>"}));
  // The style line is longer than 22 characters but has no ":" at position 3.
  EXPECT_EQ(c.LastRead().preamble.substr(0, 15), "[INFORMATION]\r\n");
  EXPECT_NE(c.LastRead().preamble.find("[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial\r\n"),
            std::string::npos);
  ASSERT_GT(c.indata.Count(), 0u);
  // The first remaining indata line being the first time line shows that the header lines were
  // removed, not only copied.
  EXPECT_EQ(c.indata[0], "00:00:01.00,00:00:03.52");

  // The header is gone from indata, so reading again gives the same cues.
  Cues first = Lines(c.outdata);
  // Reading twice on the same Converter gives the same list rather than a doubled one, so outdata
  // is rebuilt on each read.
  c.LiesDatei();
  EXPECT_EQ(Lines(c.outdata), first);
}

// One table row. The name becomes the test name suffix, input is the file text, and cues is the
// expected cue list.
struct ReadCase {
  const char* name;
  std::string input;
  Cues cues;
};
// Lets gtest print only the row name when a case fails, instead of a byte dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class SubViewerReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SubViewerReadTable, GivesCueList) {
  Converter c;
  EXPECT_EQ(ReadCues(c, kSubViewer, GetParam().input), GetParam().cues);
}

// A line counts as a time line only if it has at least 23 characters and does not start with a
// blank. The fields are read from fixed positions, so later separators and anything past position
// 23 are never looked at. The largest row gives 99*3600000 + 99*60000 + 99*1000 + 99*10 =
// 362439990 ms. After a cue's text, one empty line is skipped. An empty line right after a time
// line is taken as the text itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubViewerReadTable,
    ::testing::Values(
        ReadCase{"plain", FileText({"00:00:03.83,00:00:06.83", "Hi"}), {"3830", "6830", "Hi"}},
        ReadCase{"separators_after_the_start_are_not_tested",
                 FileText({"00:00:03.83 00x00y06z83", "Hi"}),
                 {"3830", "6830", "Hi"}},
        ReadCase{"characters_after_position_23_are_ignored",
                 FileText({"00:00:03.83,00:00:06.83 trailing junk", "Hi"}),
                 {"3830", "6830", "Hi"}},
        ReadCase{"breaks_in_any_case",
                 FileText({"00:00:01.00,00:00:02.00", "[BR]a[Br]b[br]"}),
                 {"1000", "2000", "<br>a<br>b<br>"}},
        ReadCase{"text_is_not_trimmed",
                 FileText({"00:00:01.00,00:00:02.00", "  a  "}),
                 {"1000", "2000", "  a  "}},
        ReadCase{
            "largest_fields", FileText({"99:99:99.99,00:00:00.00", "x"}), {"362439990", "0", "x"}},
        ReadCase{"22_characters_is_a_text_line",
                 FileText({"00:00:01.00,00:00:02.00", "a", "00:00:03.00,00:00:04.0"}),
                 {"1000", "2000", "a", "00:00:03.00,00:00:04.0"}},
        ReadCase{"leading_blank_is_a_text_line",
                 FileText({"00:00:01.00,00:00:02.00", "a", " 00:00:03.00,00:00:04.00"}),
                 {"1000", "2000", "a", " 00:00:03.00,00:00:04.00"}},
        ReadCase{"empty_text_then_second_empty_line_skipped",
                 FileText({"00:00:01.00,00:00:02.00", "", "", "00:00:03.00,00:00:04.00", "b"}),
                 {"1000", "2000", "", "3000", "4000", "b"}},
        ReadCase{"empty_line_after_text_skipped",
                 FileText({"00:00:01.00,00:00:02.00", "a", "", "00:00:03.00,00:00:04.00", "b"}),
                 {"1000", "2000", "a", "3000", "4000", "b"}},
        // Two text lines put the cue list out of step; the reader does not notice.
        ReadCase{"two_text_lines_go_out_of_step",
                 FileText({"00:00:01.00,00:00:02.00", "a", "b"}),
                 {"1000", "2000", "a", "b"}},
        ReadCase{"time_line_last_gives_only_times",
                 FileText({"00:00:01.00,00:00:02.00"}),
                 {"1000", "2000"}},
        ReadCase{"no_time_line_keeps_every_line",
                 FileText({"first", "", "second", ""}),
                 {"first", "", "second"}},
        ReadCase{"empty_input", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The input times are 10 ms and 30 ms. With factor 1 and offset 2.5 s they become 2510 and 2530.
// With offset -2.5 s the negative results are kept as they are.
TEST(SubViewerRead, Retimes) {
  struct Case {
    double factor;
    double offset;
    Cues cues;
  };
  const std::string input = FileText({"00:00:00.01,00:00:00.03", "x"});
  for (const Case& k :
       {Case{1.0, 2.5, {"2510", "2530", "x"}}, Case{1.0, -2.5, {"-2490", "-2470", "x"}},
        // 2.5 and 7.5: halves go to the even neighbour.
        Case{0.25, 0.0, {"2", "8", "x"}}}) {
    // A fresh Converter per case keeps one case's factor and offset out of the next.
    Converter c;
    c.settings.timeFactor = k.factor;
    c.settings.offsetSeconds = k.offset;
    EXPECT_EQ(ReadCues(c, kSubViewer, input), k.cues) << k.factor << " " << k.offset;
  }
}

// Each bad line follows one good cue and is long enough to count as a time line. The read must
// fail naming the bad field, and outdata must still hold the cues written before the failure.
TEST(SubViewerRead, MalformedFieldFailsAndKeepsEarlierCues) {
  struct Case {
    std::string line;
    std::string message;
    Cues appended;  // the start stays when only the end fails
  };
  for (const Case& k :
       {Case{"00:0a:03.83,00:00:06.83", "'0a' ist kein gültiger Integerwert", {}},
        Case{"00:  :03.83,00:00:06.83", "'  ' ist kein gültiger Integerwert", {}},
        // A third hundredths digit pushes the end hours one place on.
        Case{"00:00:03.833,00:00:06.83", "',0' ist kein gültiger Integerwert", {"3830"}}}) {
    Converter c;
    // indata is filled directly, with no file. The trailing "bad" line is never reached.
    c.indata.SetText(FileText({"00:00:01.00,00:00:02.00", "ok", k.line, "bad"}));
    c.settings.inputFormat = kSubViewer;
    // The message names the exact field text that failed to parse, taken from its fixed position
    // in the line.
    EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), k.message) << "no failure for " << k.line;
    Cues expected = {"1000", "2000", "ok"};
    expected.insert(expected.end(), k.appended.begin(), k.appended.end());
    // In the third case the start 00:00:03.83 parses to 3830 and is appended before the shifted
    // end-hours field fails.
    EXPECT_EQ(Lines(c.outdata), expected) << k.line;
  }
}

// FormatSubViewerTime takes milliseconds as text and drops the last digit. For example 2147483647
// ms is 596 h, 31 min and 23647 ms, printed as 596:31:23.64.
TEST(SubViewerWrite, TimeFields) {
  struct Case {
    const char* ms;
    const char* text;
  };
  for (const Case& k :
       {Case{"3830", "00:00:03.83"}, Case{"1999", "00:00:01.99"},  // truncated, not rounded
        Case{"0", "00:00:00.00"}, Case{"-0", "00:00:00.00"}, Case{"359999990", "99:59:59.99"},
        // Hours do not wrap at 24, so long files keep their order.
        Case{"90000000", "25:00:00.00"}, Case{"2147483647", "596:31:23.64"},
        // There is no negative form: a time before zero starts at zero.
        Case{"-1", "00:00:00.00"}, Case{"-1500", "00:00:00.00"},
        Case{"-2147483648", "00:00:00.00"}}) {
    // The input ms is streamed with each failure, so a failing row is easy to find.
    EXPECT_EQ(FormatSubViewerTime(k.ms), k.text) << k.ms;
  }
}

// The header is split at CRLF into output lines, and an empty header still gives one empty first
// line. The cue list is written in groups of three. A trailing group shorter than three, such as
// the lone "5000", is dropped. <br> in any letter case becomes a lowercase [br].
TEST(SubViewerWrite, HeaderThenTwoLinesPerCue) {
  struct Case {
    const char* name;
    std::string header;
    Cues cueList;
    Cues lines;
  };
  const Case cases[] = {
      {"empty_header_gives_empty_first_line",
       "",
       {"3830", "6830", "a<br>b"},
       {"", "00:00:03.83,00:00:06.83", "a[br]b"}},
      {"header_of_several_lines",
       "[INFORMATION]\r\n[TITLE]x\r\n[END INFORMATION]",
       {"1000", "2000", "a"},
       {"[INFORMATION]", "[TITLE]x", "[END INFORMATION]", "00:00:01.00,00:00:02.00", "a"}},
      {"breaks_in_capitals_become_small",
       "",
       {"1000", "2000", "<BR>a<Br>b<br>"},
       {"", "00:00:01.00,00:00:02.00", "[br]a[br]b[br]"}},
      {"empty_text", "", {"1000", "2000", ""}, {"", "00:00:01.00,00:00:02.00", ""}},
      {"leftover_lines_ignored",
       "h",
       {"1000", "2000", "a", "3000", "4000", "b", "5000"},
       {"h", "00:00:01.00,00:00:02.00", "a", "00:00:03.00,00:00:04.00", "b"}},
      {"empty_cue_list", "", {}, {""}},
  };
  for (const Case& k : cases) {
    Converter c;
    c.settings.outputHeader = k.header;
    // WriteCues writes the list as SubViewer and returns the output lines, compared here with the
    // header lines first.
    EXPECT_EQ(WriteCues(c, kSubViewer, k.cueList), k.lines) << k.name;
  }
}

// Both times must parse as int32, so 2147483648 is one past the largest value and -2147483649 one
// below the smallest. When a cue list is out of step, a text entry lands where a start time is
// expected.
TEST(SubViewerWrite, TimeThatIsNoInt32Fails) {
  struct Case {
    Cues cueList;
    std::string message;
  };
  for (const Case& k :
       {Case{{"2147483648", "0", "a"}, "'2147483648' ist kein gültiger Integerwert"},
        Case{{"0", "-2147483649", "a"}, "'-2147483649' ist kein gültiger Integerwert"},
        // An out-of-step cue list puts text into a time position.
        Case{{"1000", "2000", "a", "b", "3000", "4000"}, "'b' ist kein gültiger Integerwert"}}) {
    Converter c;
    EXPECT_EQ(FailureOf([&] { WriteCues(c, kSubViewer, k.cueList); }), k.message) << k.message;
  }
}

// Going by these cases, a header whose first character is "<" is replaced by an empty one, and
// anything else passes through. A leading blank is therefore enough to keep " <SAMI>".
TEST(SubViewerOutputHeader, DropsOnlyASamiHeader) {
  EXPECT_EQ(SubViewerOutputHeader(std::string(defaultSamiHeader)), "");
  EXPECT_EQ(SubViewerOutputHeader("<anything"), "");
  EXPECT_EQ(SubViewerOutputHeader("[INFORMATION]\r\n[END INFORMATION]"),
            "[INFORMATION]\r\n[END INFORMATION]");
  EXPECT_EQ(SubViewerOutputHeader(" <SAMI>"), " <SAMI>");
  EXPECT_EQ(SubViewerOutputHeader(""), "");
}

}  // namespace
}  // namespace velmora
