/*
 * Tests SubStation Alpha scripts as input and output. Reading for another format turns the shown
 * events into the three-line cue list, and SubStationTextForOtherFormats then turns their override
 * tags into the target format's markup. Reading for SubStation output keeps the script's lines,
 * and BuildOutput rewrites only their time fields. Strict reading throws a Failure. Repair reading
 * skips or keeps unreadable lines and records each in RepairReportLines. ChooseOutputFormat
 * decides which header goes with the chosen output, and DetectFormat recognises a script by its
 * first non-blank line.
 */
#include "core/formats/substation.h"

#include <gtest/gtest.h>

#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/ttml.h"
#include "core/formats/webvtt.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::WriteCues;
using Cues = std::vector<std::string>;

constexpr std::string_view kHead =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\n"
    "Style: Default,Arial,40\n"
    "\n"
    "[Events]\n";
// Text comes last, so an event's text may itself hold commas.
constexpr std::string_view kFormat =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// Passing another format line changes the field order the events are read with, and empty events
// give a script without any event.
std::string Script(std::string_view events, std::string_view format = kFormat) {
  return std::string(kHead) + std::string(format) + std::string(events);
}

// Reads the bytes as a file would be loaded and returns the cue list with its texts as the
// output format gets them.
Cues ReadFor(Converter& c, std::string_view bytes, FormatCode output,
             Reading reading = Reading::Strict) {
  // The bytes are loaded with the same reading mode that LiesDatei later uses.
  c.LoadBytes(std::string(bytes), reading);
  c.settings.inputFormat = kSubStation;
  c.settings.outputFormat = output;
  c.LiesDatei(reading);
  Cues cues = Lines(c.outdata);
  // Entries 2, 5, 8 and so on are the cue texts. Only they are converted to the output's markup,
  // and the times stay as read.
  for (size_t k = 2; k < cues.size(); k += 3) {
    cues[k] = SubStationTextForOtherFormats(cues[k], FindFormat(output)->text.markup);
  }
  return cues;
}

// name becomes the instantiated test's suffix, so each must be unique and usable as a test name.
struct ReadCase {
  const char* name;
  std::string input;
  Cues cues;  // as read for SubRip output
};
// gtest prints a failing parameter through this, and only the name is shown instead of the whole
// script.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class SubStationReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SubStationReadTable, GivesCueList) {
  Converter c;
  EXPECT_EQ(ReadFor(c, GetParam().input, kSubRip), GetParam().cues);
}

// In time_fields_as_players_read_them, "0:00:01.5" is 1 s plus 5 hundredths, 1050, and
// "0:00:01.123" is 1 s plus 123 hundredths, 2230. "-1:59:59.00" is −3600000 + 3599000 = −1000,
// because only the hours carry the sign. The resulting cues are sorted by start, so d comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubStationReadTable,
    ::testing::Values(
        ReadCase{"fields_in_another_order",
                 Script("Dialogue: Ann,0:00:02.00,0:00:01.00,Default,0,Hi\n",
                        "Format: Name, End, Start, Style, Layer, Text\n"),
                 {"1000", "2000", "Hi"}},
        ReadCase{"four_fields",
                 Script("Dialogue: 0:00:01.00,0:00:02.50,Default,Hi\n",
                        "Format: Start, End, Style, Text\n"),
                 {"1000", "2500", "Hi"}},
        ReadCase{"commas_in_text",
                 Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Yes, no, maybe\n"),
                 {"1000", "2000", "Yes, no, maybe"}},
        ReadCase{"ssa_v4_marked",
                 "[Script Info]\nScriptType: v4.00\n\n[V4 Styles]\nFormat: Name, Fontname\n"
                 "Style: Default,Arial\n\n[Events]\nFormat: Marked, Start, End, Style, Name, "
                 "MarginL, MarginR, MarginV, Effect, Text\n"
                 "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Old\n",
                 {"1000", "2000", "Old"}},
        // Comments, drawings, text that shows nothing and events that end before they begin
        // are no cues; layered copies of one line are one; cues come in order of start.
        ReadCase{"only_what_players_show",
                 Script("Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,note\n"
                        "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,Later\n"
                        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\p1}m 0 0 l 9 9\n"
                        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8}\\h\\N \n"
                        "Dialogue: 0,0:00:03.00,0:00:03.00,Default,,0,0,0,,Never\n"
                        "Dialogue: 1,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\bord5}Sign\n"
                        "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\bord1}Sign\n"
                        "Picture: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a.bmp\n"),
                 {"3000", "4000", "Sign", "5000", "6000", "Later"}},
        // The fraction counts hundredths whatever its digits; the hours carry the sign, and
        // minus zero is zero; anything after the fraction is no part of the time.
        ReadCase{"time_fields_as_players_read_them",
                 Script("Dialogue: 0,0:00:01.5,0:00:01.123,Default,,0,0,0,,a\n"
                        "Dialogue: 0,-0:00:06.84,0:00:07.00x,Default,,0,0,0,,b\n"
                        "Dialogue: 0, 1:00:00.00,123:00:00.00,Default,,0,0,0,,c\n"
                        "Dialogue: 0,-1:59:59.00,0:00:00.50,Default,,0,0,0,,d\n"),
                 {"-1000", "500", "d", "1050", "2230", "a", "6840", "7000", "b", "3600000",
                  "442800000", "c"}},
        ReadCase{"override_tags_as_subrip_tags",
                 Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"
                        "{\\an8\\k20}{\\i1}It{\\i0}'s {\\b1\\u1}so{\\b0} {\\s1}very{\\s0}{\\u0}"
                        "\\N{\\c&H0080FF&}hot{\\c}\\nhere{\\fnArial\\pos(1,2)}{\\r}!\n"),
                 {"1000", "2000",
                  "{\\an8}<i>It</i>'s <b><u>so</u></b><u> <s>very</s></u><br>"
                  "<font color=\"#FF8000\">hot</font> here!"}},
        // A number too long for any integer is still just a tag.
        ReadCase{"tag_numbers_of_any_length",
                 Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"
                        "{\\i99999999999999999999\\p00000000000000000000001}a{\\p0}b\n"),
                 {"1000", "2000", "b"}},
        // A "{" whose "}" never comes is text, after blocks that closed as before them.
        ReadCase{"open_braces_without_their_close_are_text",
                 Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"
                        "{\\i1}a{{b}c{\\i0}{d{\n"),
                 {"1000", "2000", "<i>ac</i>{d{"}},
        ReadCase{"the_older_alignment_codes",
                 Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\a6}top\n"),
                 {"1000", "2000", "{\\an8}top"}},
        ReadCase{"soft_breaks_break_with_wrap_style_2",
                 "[Script Info]\nWrapStyle: 2\n\n[Events]\n" + std::string(kFormat) +
                     "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,one\\ntwo\n",
                 {"1000", "2000", "one<br>two"}},
        ReadCase{"events_before_their_format_line",
                 "[Script Info]\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\n",
                 {"1000", "2000", "x"}},
        ReadCase{"sections_in_any_case",
                 "[script info]\n[EVENTS]\n" + std::string(kFormat) +
                     "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\n",
                 {"1000", "2000", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each output keeps only the markup it can carry. SubRip keeps "<" and "&" raw along with the
// alignment tag. WebVTT, SAMI and TTML escape them, and only SubRip and WebVTT keep {\an8}. The
// colour &HFF0000& is read as blue, green, red and written #0000FF.
TEST(SubStationRead, MarkupByTargetFormat) {
  const std::string script = Script(
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8}{\\i1}a{\\i0} < "
      "{\\s1}&{\\s0} {\\c&HFF0000&}b\n");
  const struct {
    FormatCode output;
    std::string text;
  } cases[] = {
      {kSubRip, "{\\an8}<i>a</i> < <s>&</s> <font color=\"#0000FF\">b</font>"},
      {kWebVtt, "{\\an8}<i>a</i> &lt; &amp; b"},
      {kSami, "<i>a</i> &lt; <s>&amp;</s> <font color=\"#0000FF\">b</font>"},
      {kMicroDvd, "<i>a</i> < & b"},
      {kTtml, "<i>a</i> &lt; &amp; <font color=\"#0000FF\">b</font>"},
  };
  for (const auto& k : cases) {
    Converter c;
    EXPECT_EQ(ReadFor(c, script, k.output), (Cues{"1000", "2000", k.text})) << k.output;
  }
}

// The largest accepted time, 596:31:23.647, is 2147483647 ms, the largest that FormatSubRipTime
// writes.
TEST(SubStationRead, StrictReadingFails) {
  const struct {
    const char* name;
    std::string input;
    std::string message;
  } cases[] = {
      {"unreadable_time", Script("Dialogue: 0,0:00:01.00,0:0x:02.00,Default,,0,0,0,,a\n"),
       "'0:0x:02.00' ist keine gültige Zeit"},
      {"too_few_fields", Script("Dialogue: 0,0:00:01.00,0:00:02.00,Default\n"),
       "'Dialogue: 0,0:00:01.00,0:00:02.00,Default' hat weniger Felder als die Format-Zeile"},
      {"format_without_text_last", Script("", "Format: Layer, Start, End, Text, Style\n"),
       "Die Format-Zeile der Ereignisse endet nicht mit Text: 'Format: Layer, Start, End, Text, "
       "Style'"},
      {"time_too_large", Script("Dialogue: 0,0:00:01.00,597:00:00.00,Default,,0,0,0,,a\n"),
       "Zeit '597:00:00.00' ist zu groß: jedes Format fasst höchstens 596:31:23.647"},
      // A script that cannot be split fails for that before a time of an earlier event.
      {"format_without_text_last_after_unreadable_time",
       Script("Dialogue: 0,0:00:01.00,0:0x:02.00,Default,,0,0,0,,a\n"
              "Format: Layer, Start, End, Text, Style\n"),
       "Die Format-Zeile der Ereignisse endet nicht mit Text: 'Format: Layer, Start, End, Text, "
       "Style'"},
  };
  // A script kept as itself for SubStation output fails as one converted to another format.
  for (const FormatCode output : {kSubRip, kSubStation}) {
    for (const auto& k : cases) {
      Converter c;
      // Reaching ADD_FAILURE means a malformed script was read without throwing.
      try {
        ReadFor(c, k.input, output);
        ADD_FAILURE() << k.name << " read for " << output;
      } catch (const Failure& f) {
        EXPECT_EQ(f.Message(), k.message) << k.name << " for " << output;
      }
    }
  }
}

// Repair reading drops the event whose end is unreadable and the one with too few fields. The
// event starting at −1 hour is kept with start 0, and each of these three is reported with its
// line number from 10 on.
TEST(SubStationRead, RepairReadingSkipsWhatItCannotReadAndSaysSo) {
  Converter c;
  const Cues cues = ReadFor(c,
                            Script("Dialogue: 0,0:00:01.00,0:0x:02.00,Default,,0,0,0,,a\n"
                                   "Dialogue: 0,0:00:01.00\n"
                                   "Dialogue: 0,-1:00:00.00,0:00:03.00,Default,,0,0,0,,b\n"),
                            kSubRip, Reading::Repair);
  EXPECT_EQ(cues, (Cues{"0", "3000", "b"}));
  EXPECT_EQ(c.RepairReportLines(),
            (std::vector<std::string>{
                "'', Zeile 10: Zeitfeld '0:0x:02.00' nicht lesbar, Untertitel ausgelassen",
                "'', Zeile 11: 'Dialogue: 0,0:00:01.00' hat weniger Felder als die Format-Zeile, "
                "Ereignis ausgelassen",
                "'', Zeile 12: negative Zeit auf 0 gesetzt"}));
  EXPECT_TRUE(c.Report().AnySkipped());
}

// A script written as SubStation: every line stays, only the time fields move.
std::vector<std::string> Convert(Converter& c, std::string_view bytes, double offset = 0,
                                 double factor = 1, Reading reading = Reading::Strict) {
  c.LoadBytes(std::string(bytes), reading);
  c.settings.inputFormat = kSubStation;
  // ChooseOutputFormat also settles the header that goes with SubStation output, as
  // SubStationHeader checks.
  ChooseOutputFormat(c.settings, kSubStation);
  c.settings.offsetSeconds = offset;
  c.settings.timeFactor = factor;
  c.LiesDatei(reading);
  c.BuildOutput();
  return Lines(c.outdata);
}

// Eighteen lines are used. Events 9 to 12 are a comment, a drawing, one with spaces around its
// times, and one that ends before it starts. Sections follow the events, including one whose name
// is not a known section, and each line must come back.
const std::string kKept =
    "[Script Info]\n; keep me\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
    "[Events]\n" +
    std::string(kFormat) +
    "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\k1}karaoke code\n"
    "Dialogue: 0,0:00:03.00,0:00:04.99,Default,,0,0,0,,{\\p1}m 0 0 l 1 1\n"
    "Dialogue: 0, 0:00:01.00 , 0:00:02.00 ,Default,,0,0,0,,a, b\n"
    "Dialogue: 0,0:00:09.00,0:00:08.00,Default,,0,0,0,,backwards\n"
    "; a comment\n\n[Fonts]\nfontname: a.ttf\n[&\"%$AE@@B]\n";

// Without retiming, the output lines equal the input as LineBuffer splits it.
TEST(SubStationWrite, ScriptKeepsEveryLineUnlessRetimed) {
  Converter c;
  const std::vector<std::string> lines = Convert(c, kKept);
  std::vector<std::string> expected;
  LineBuffer in;
  in.LoadFromBytes(kKept);
  EXPECT_EQ(lines, Lines(in));
}

// With +1.005 s, 1.00 becomes 2.005, rounded up to 2.01, and 4.99 becomes 5.995, rounded to 6.00.
// The backwards event is moved but neither reordered nor dropped.
TEST(SubStationWrite, RetimingMovesOnlyTheTimeFieldsRoundedHalvesUp) {
  Converter c;
  const std::vector<std::string> lines = Convert(c, kKept, 1.005);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[9], "Comment: 0,0:00:02.01,0:00:03.01,Default,,0,0,0,,{\\k1}karaoke code");
  EXPECT_EQ(lines[10], "Dialogue: 0,0:00:04.01,0:00:06.00,Default,,0,0,0,,{\\p1}m 0 0 l 1 1");
  EXPECT_EQ(lines[11], "Dialogue: 0, 0:00:02.01 , 0:00:03.01 ,Default,,0,0,0,,a, b");
  EXPECT_EQ(lines[12], "Dialogue: 0,0:00:10.01,0:00:09.01,Default,,0,0,0,,backwards");
  // Before 0 there is no time: 0, and the warning counts it.
  const std::vector<std::string> earlier = Convert(c, kKept, -2);
  // Start 1.00 − 2 is below zero and end 2.00 − 2 is exactly 0, so both are written as 0:00:00.00.
  EXPECT_EQ(earlier[9], "Comment: 0,0:00:00.00,0:00:00.00,Default,,0,0,0,,{\\k1}karaoke code");
  // The comment moved too, but it is no subtitle.
  EXPECT_EQ(c.cuesMovedToZero, 1u);
}

// The typed header replaces both sections before [Events], followed by one blank line, and its
// \r\n line ends are split like the script's.
TEST(SubStationWrite, TypedHeaderReplacesTheSectionsBeforeTheEvents) {
  Converter c;
  c.settings.outputHeader = "[Script Info]\r\nTitle: mine\r\n";
  c.LoadBytes(kKept, Reading::Strict);
  c.settings.inputFormat = kSubStation;
  ChooseOutputFormat(c.settings, kSubStation);
  c.LiesDatei();
  c.BuildOutput();
  const std::vector<std::string> lines = Lines(c.outdata);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.begin() + 4)),
            (std::vector<std::string>{"[Script Info]", "Title: mine", "", "[Events]"}));
}

// An SSA script is written as ASS, wherever its styles section stands: the lines before it
// change too.
TEST(SubStationWrite, SsaBecomesAss) {
  const std::string styles =
      "[V4 Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
      "BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
      "MarginV, AlphaLevel, Encoding\n"
      "Style: Default, Arial, 20, 65535, 255, 16744448, 0, -1, 0, 1, 2, 3, 6, 30, 30, 10, 0, 0\n";
  const std::string events =
      "[Events]\n"
      "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0000,0000,0000,!Effect,Old, text\n";
  // In the rewritten style line, Alignment 6 becomes 8 and AlphaLevel is gone. Underline,
  // StrikeOut, ScaleX, ScaleY, Spacing and Angle are added as 0, 0, 100, 100, 0, 0, and the spaces
  // after commas go.
  const std::vector<std::string> stylesAsAss = {
      "[V4+ Styles]",
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding",
      "Style: Default,Arial,20,65535,255,16744448,0,-1,0,0,0,100,100,0,0,1,2,3,8,30,30,10,0"};
  // Marked becomes Layer and "Marked=0" becomes 0, while the 1 s offset moves both times and the
  // text, commas included, stays.
  const std::vector<std::string> eventsAsAss = {
      "[Events]", "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text",
      "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0000,0000,0000,!Effect,Old, text"};
  // The same rewrite is expected whether the styles or the events come first.
  for (const bool stylesFirst : {true, false}) {
    const std::string ssa = "[Script Info]\nScriptType: v4.00\n\n" +
                            (stylesFirst ? styles + "\n" + events : events + "\n" + styles);
    // ScriptType is raised to v4.00+, and the blank line after it stays.
    std::vector<std::string> expected = {"[Script Info]", "ScriptType: v4.00+", ""};
    const auto& first = stylesFirst ? stylesAsAss : eventsAsAss;
    const auto& second = stylesFirst ? eventsAsAss : stylesAsAss;
    expected.insert(expected.end(), first.begin(), first.end());
    expected.emplace_back();
    expected.insert(expected.end(), second.begin(), second.end());
    Converter c;
    EXPECT_EQ(Convert(c, ssa, 1), expected) << (stylesFirst ? "styles first" : "events first");
  }
}

// The repair reading keeps a line it cannot read as it is, unmoved, and says so in the order
// of the lines; a comment's time is no subtitle's and goes unsaid.
TEST(SubStationWrite, RepairReadingKeepsWhatItCannotReadAndSaysSo) {
  const std::string script = Script(
      "Dialogue: 0,0:00:01.00,0:0x:02.00,Default,,0,0,0,,a\n"
      "Comment: 0,0:0x:01.00,0:00:02.00,Default,,0,0,0,,b\n"
      "Dialogue: 0,0:00:01.00\n"
      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,c\n"
      "Dialogue: 0,0:00:05.00,597:00:00.00,Default,,0,0,0,,d\n");
  Converter c;
  const std::vector<std::string> lines = Convert(c, script, 1, 1, Reading::Repair);
  // Nine header lines plus the five events: nothing is dropped, and only "c" moves, by 1 s.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ((std::vector<std::string>(lines.begin() + 9, lines.end())),
            (std::vector<std::string>{"Dialogue: 0,0:00:01.00,0:0x:02.00,Default,,0,0,0,,a",
                                      "Comment: 0,0:0x:01.00,0:00:02.00,Default,,0,0,0,,b",
                                      "Dialogue: 0,0:00:01.00",
                                      "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,c",
                                      "Dialogue: 0,0:00:05.00,597:00:00.00,Default,,0,0,0,,d"}));
  EXPECT_EQ(c.RepairReportLines(),
            (std::vector<std::string>{
                "'', Zeile 10: Zeitfeld '0:0x:02.00' nicht lesbar, Zeile unverändert und nicht "
                "verschoben",
                "'', Zeile 12: 'Dialogue: 0,0:00:01.00' hat weniger Felder als die Format-Zeile, "
                "Zeile unverändert",
                "'', Zeile 14: Zeit '597:00:00.00' ist zu groß: jedes Format fasst höchstens "
                "596:31:23.647, Zeile unverändert und nicht verschoben"}));
}

// 1005 ms is written as 0:00:01.01 and 3600000 as 1:00:00.00. <B> works like <b>, and <br> becomes
// \N. The unknown <x> is dropped but its text stays, and #FF8000 becomes &H0080FF& in reversed
// colour pairs.
TEST(SubStationWrite, OtherFormatsTagsBecomeOverrideTags) {
  Converter c;
  c.settings.inputFormat = kSubRip;
  ChooseOutputFormat(c.settings, kSubStation);
  const std::vector<std::string> lines =
      WriteCues(c, kSubStation,
                {"1005", "3600000",
                 "<i>a</i> <B>b</B> <u>c</u> <s>d</s> <font color=\"#FF8000\">e</font><br>f "
                 "<x>g</x> 1 < 2"});
  EXPECT_EQ(lines.back(),
            "Dialogue: 0,0:00:01.01,1:00:00.00,Default,,0,0,0,,{\\i1}a{\\i0} {\\b1}b{\\b0} "
            "{\\u1}c{\\u0} {\\s1}d{\\s0} {\\c&H0080FF&}e{\\c}\\Nf g 1 < 2");
  // The colour is the color attribute's, never a "#" of another attribute.
  EXPECT_EQ(WriteCues(c, kSubStation,
                      {"0", "1000",
                       "<font face=\"#ABCDEF\" color=\"red\">x</font> "
                       "<font size=2 color = #FF9614>y</ font >"})
                .back(),
            "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,x{\\c} {\\c&H1496FF&}y{\\c}");
  // The built-in header, then the events' section.
  EXPECT_EQ(lines[0], "[Script Info]");
  // The last three lines are the events' section, its Format line and the one Dialogue.
  EXPECT_EQ(lines[lines.size() - 3], "[Events]");
  // A "<" that opens no tag stays, before a tag and after the last ">".
  EXPECT_EQ(WriteCues(c, kSubStation, {"1005", "3600000", "a << b <i>c</i> <"}).back(),
            "Dialogue: 0,0:00:01.01,1:00:00.00,Default,,0,0,0,,a << b {\\i1}c{\\i0} <");
}

// A header typed by hand survives choosing SubStation again. The SubStation default is replaced
// when WebVTT or SAMI is chosen, and the SAMI header is replaced when SubStation is chosen.
TEST(SubStationHeader, OtherFormatsDropItAndItDropsTheirs) {
  ConversionSettings s;
  ChooseOutputFormat(s, kSami);
  ChooseOutputFormat(s, kSubStation);
  EXPECT_EQ(s.outputHeader, defaultSubStationHeader);
  s.outputHeader = "[Script Info]\r\nTitle: mine";
  ChooseOutputFormat(s, kSubStation);
  EXPECT_EQ(s.outputHeader, "[Script Info]\r\nTitle: mine");
  for (FormatCode other : {kWebVtt, kSami}) {
    ConversionSettings t;
    t.outputHeader = std::string(defaultSubStationHeader);
    ChooseOutputFormat(t, other);
    EXPECT_EQ(t.outputHeader.find("[Script Info]"), std::string::npos) << other;
  }
}

TEST(SubStationDetect, FirstLineThatIsNotBlank) {
  for (std::string_view text : {"[Script Info]\n", "\xEF\xBB\xBF[Script Info]\n",
                                "\n  \n[script info]\r\n", " [SCRIPT INFO] ; made by hand\n"}) {
    LineBuffer lines;
    lines.LoadFromBytes(text);
    // A byte-order mark, blank lines before it, any letter case, and a leading space or trailing
    // text after the bracket all still count.
    EXPECT_EQ(DetectFormat(lines, Reading::Strict), std::optional<FormatCode>(kSubStation)) << text;
  }
  // A script cut before its events: only the repair reading takes it for a script.
  LineBuffer other;
  other.LoadFromBytes("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\n");
  // Without [Script Info] first, strict detection matches no format.
  EXPECT_EQ(DetectFormat(other, Reading::Strict), std::nullopt);
  EXPECT_EQ(DetectFormat(other, Reading::Repair), std::optional<FormatCode>(kSubStation));
}

}  // namespace
}  // namespace velmora
