/*
 * Tests the SubRip reader and writer through Converter. Reading turns the SubRip text in indata
 * into a cue list in outdata, three lines per cue: start and end in milliseconds, then the text
 * with its lines joined by "<br>". BuildOutput or schreibdatei turns such a list back into
 * numbered SubRip text. Retime, ParseSubRipStart, ParseSubRipEnd and FormatSubRipTime are also
 * tested alone, and failures are compared through FailureOf by message.
 */
#include "core/formats/subrip.h"

#include <gtest/gtest.h>

#include "core/converter.h"
#include "core/failure.h"
#include "tests/support.h"

namespace velmora {
namespace {

using V = std::vector<std::string>;

// Copies the buffer's lines in order so a cue list compares with a plain vector; an empty buffer
// gives an empty vector.
V Lines(const LineBuffer& b) {
  V v;
  for (size_t i = 0; i < b.Count(); ++i) v.emplace_back(b.Get(i));
  return v;
}

// With the defaults, offset 0 and factor 1, times come back as written.
V ReadSubRipText(const std::string& text, double offset = 0, double factor = 1) {
  Converter c;
  c.settings.inputFormat = kSubRip;
  c.settings.offsetSeconds = offset;
  c.settings.timeFactor = factor;
  c.indata.SetText(text);
  c.LiesDatei();
  return Lines(c.outdata);
}

// The lines are taken as an already-read cue list in milliseconds, and BuildOutput replaces them
// with SubRip text.
std::string WriteSubRipText(const V& cues) {
  Converter c;
  c.settings.outputFormat = kSubRip;
  for (const auto& line : cues) c.outdata.AppendLine(line);
  c.BuildOutput();
  return c.outdata.Text();
}

// Each case is milliseconds, factor, offset in seconds and expected result. For example, 1001 ×
// 0.5 = 500.5 rounds to 500 and 1003 × 0.5 = 501.5 to 502, while 900 × 1.001 − 500 = 400.9 gives
// 401.
TEST(Retime, RoundsEachProductHalvesToEven) {
  struct Case {
    int64_t ms;
    double factor, offset;
    int64_t expected;
  } cases[] = {
      {1001, 0.5, 0, 500},     {1003, 0.5, 0, 502},  {900, 1.001, -0.5, 401},
      {1000, 1, -2.5, -1500},  {1000, 1, 2.5, 3500}, {1000, 1, 0.0005, 1001},
      {1000, 1, 0.0015, 1002}, {0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    Converter conv;
    conv.settings.timeFactor = c.factor;
    conv.settings.offsetSeconds = c.offset;
    EXPECT_EQ(conv.Retime(c.ms), c.expected) << c.ms << " " << c.factor << " " << c.offset;
  }
}

// 00:03:30,292 is 3 × 60000 + 30 × 1000 + 292 = 210292, and a "." separator and trailing text are
// accepted.
TEST(SubRipTime, ParsesFixedPositions) {
  Converter c;
  const std::string line = "00:03:30,292 --> 00:03:31,771";
  EXPECT_EQ(ParseSubRipStart(Retimer(c.settings), line), "210292");
  EXPECT_EQ(ParseSubRipEnd(Retimer(c.settings), line), "211771");
  EXPECT_EQ(ParseSubRipStart(Retimer(c.settings), "00:03:30.292 --> 00:03:31.771 X1:40"), "210292");
  // Seconds above 59 are not rejected.
  EXPECT_EQ(ParseSubRipStart(Retimer(c.settings), "00:00:75,000 --> 00:00:01,000"), "75000");
  // A one-digit fraction counts as milliseconds, so ",5" adds 5.
  EXPECT_EQ(ParseSubRipEnd(Retimer(c.settings), "00:00:00,000 --> 00:00:01,5"), "1005");
  EXPECT_EQ(FailureOf([&] { ParseSubRipEnd(Retimer(c.settings), "00:00:00,000 --> 00:00:01"); }),
            "'' ist kein gültiger Integerwert");
  EXPECT_EQ(
      FailureOf([&] { ParseSubRipStart(Retimer(c.settings), "0a:00:00,000 --> 00:00:01,000"); }),
      "'0a' ist kein gültiger Integerwert");
}

// Hours grow past two digits: 2147483647 ms is 596 h 31 m 23.647 s. Values below zero, "-0"
// included, are written as zero, and values beyond 32 bits fail.
TEST(SubRipTime, FormatsWithoutWrappingOrNegativeFields) {
  struct Case {
    const char* ms;
    const char* text;
  } cases[] = {
      {"210292", "00:03:30,292"},   {"75000", "00:01:15,000"},       {"5", "00:00:00,005"},
      {"90000000", "25:00:00,000"}, {"2147483647", "596:31:23,647"}, {"-1500", "00:00:00,000"},
      {"-0", "00:00:00,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSubRipTime(c.ms), c.text) << c.ms;
  EXPECT_EQ(FailureOf([] { FormatSubRipTime("2147483648"); }),
            "'2147483648' ist kein gültiger Integerwert");
  EXPECT_EQ(FailureOf([] { FormatSubRipTime("Hallo"); }), "'Hallo' ist kein gültiger Integerwert");
}

// Only a truly empty line ends a cue. A line holding a space is joined into the text with whatever
// follows, and a cue cut at the end of input gets an empty text.
TEST(SubRipReader, FindsCuesByEmptyLines) {
  struct Case {
    const char* name;
    std::string text;
    V cues;
  } cases[] = {
      {"two cues, two lines of text",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\n\r\n2\r\n00:00:03,000 --> "
       "00:00:04,000\r\nC\r\n",
       {"1000", "2000", "A<br>B", "3000", "4000", "C"}},
      {"several empty lines between cues, numbering ignored",
       "7\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n\r\n\r\n8\r\n00:00:03,000 --> "
       "00:00:04,000\r\nC\r\n\r\n",
       {"1000", "2000", "A", "3000", "4000", "C"}},
      {"cue without text",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nC",
       {"1000", "2000", "", "3000", "4000", "C"}},
      {"a blank line does not separate cues",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n \r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n",
       {"1000", "2000", "A<br> <br>2<br>00:00:03,000 --> 00:00:04,000"}},
      {"a last lone line after the blank lines is ignored",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2",
       {"1000", "2000", "A"}},
      {"text runs to the end of the input",
       "1\r\n00:00:01,000 --> 00:00:02,000",
       {"1000", "2000", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadSubRipText(c.text), c.cues) << c.name;
}

TEST(SubRipReader, FailsOnMisplacedTimeLines) {
  Converter c;
  c.settings.inputFormat = kSubRip;
  c.indata.SetText("\r\n1\r\n00:00:01,000 --> 00:00:02,000\r\n");
  // The number line "1" is read as the time line: its minutes field is empty. No detection
  // rule took either input, so the message says that too.
  const std::string unknown =
      "'' ist kein gültiger Integerwert (Zeile 2); das Format ist nicht "
      "erkannt";
  EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), unknown);
  c.indata.SetText("");
  // An empty input fails with exactly the same message, line reference included.
  EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), unknown);
  // The cues read before the failing one stay in the cue list.
  c.indata.SetText("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\nkaputt\r\n");
  EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), "'ka' ist kein gültiger Integerwert");
  EXPECT_EQ(Lines(c.outdata), (V{"1000", "2000", "A"}));
}

// Both start and end pass through Retime, and a negative result stays negative in the cue list.
TEST(SubRipReader, RetimesEveryTime) {
  EXPECT_EQ(ReadSubRipText("1\r\n00:00:01,001 --> 00:00:01,003\r\nA", 0, 0.5),
            (V{"500", "502", "A"}));
  EXPECT_EQ(ReadSubRipText("1\r\n00:00:01,000 --> 00:00:02,000\r\nA", -2.5),
            (V{"-1500", "-500", "A"}));
}

// "<BR>" splits lines in either case. The trailing "leftover" makes no full cue and is not
// written, and an empty list writes nothing.
TEST(SubRipWriter, NumbersCuesAndEndsEachWithABlankLine) {
  EXPECT_EQ(WriteSubRipText({"1000", "2500", "A<BR>B", "3000", "4000", "", "leftover"}),
            "1\r\n00:00:01,000 --> 00:00:02,500\r\nA\r\nB\r\n\r\n"
            "2\r\n00:00:03,000 --> 00:00:04,000\r\n\r\n\r\n");
  EXPECT_EQ(WriteSubRipText({}), "");
}

TEST(SubRipWriter, LeavesOutTheBlankLinesThatWouldEndACue) {
  // A blank line inside a text (a SAMI paragraph that began with a break) would end the cue in
  // every player; a text with nothing else is written as it always was.
  EXPECT_EQ(WriteSubRipText({"0", "1000", "<br>A<br> <br>\t<br>B<br>", "1000", "2000", "<br>",
                             "2000", "3000", " "}),
            "1\r\n00:00:00,000 --> 00:00:01,000\r\nA\r\nB\r\n\r\n"
            "2\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n\r\n\r\n"
            "3\r\n00:00:02,000 --> 00:00:03,000\r\n \r\n\r\n");
}

// 3000000000 is beyond what FormatSubRipTime accepts, so writing fails and no file is left behind.
TEST(SubRipWriter, FailsBeforeSavingOnABadTime) {
  Converter c;
  c.settings.outputFormat = kSubRip;
  c.outdata.SetText("1000\r\n3000000000\r\nA");
  TempDir dir;
  EXPECT_EQ(FailureOf([&] { c.schreibdatei(dir.Path("out.srt")); }),
            "'3000000000' ist kein gültiger Integerwert");
  EXPECT_TRUE(dir.Entries().empty());
}

// Each run reads again from indata and rebuilds outdata, so a second run still gives 3000 and
// 4000, not 5000 and 6000.
TEST(SubRip, ConvertingTheSameInputTwiceAppliesTheOffsetOnce) {
  Converter c;
  c.settings.inputFormat = c.settings.outputFormat = kSubRip;
  c.settings.offsetSeconds = 2.0;
  c.indata.SetText("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
  for (int run = 0; run < 2; ++run) {
    c.LiesDatei();
    c.BuildOutput();
    EXPECT_EQ(c.outdata.Text(), "1\r\n00:00:03,000 --> 00:00:04,000\r\nA\r\n\r\n");
  }
}

TEST(SubRip, RoundTripKeepsTimesAndText) {
  const std::string text =
      "1\r\n00:03:30,292 --> 00:03:31,771\r\n<i>Wie sp\xC3\xA4t?</i>\r\n- Gleich.\r\n\r\n"
      "2\r\n01:40:38,000 --> 01:40:40,050\r\n\xE4\xF6\xFC\r\n\r\n";
  Converter c;
  c.settings.inputFormat = c.settings.outputFormat = kSubRip;
  c.indata.SetText(text);
  c.LiesDatei();
  c.BuildOutput();
  EXPECT_EQ(c.outdata.Text(), text);
}

// Records each progress value in the order it is reported.
struct CountingObserver : ConversionObserver {
  std::vector<int> positions;
  void SetProgress(int p) override { positions.push_back(p); }
};

TEST(SubRip, ReportsProgressPerCue) {
  Converter c;
  CountingObserver progress;
  c.observer = &progress;
  c.settings.inputFormat = c.settings.outputFormat = kSubRip;
  c.indata.SetText(
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n"
      "\r\n\r\n\r\n");
  c.LiesDatei();
  // 10 lines: the first cue's time line is line 1, the second's line 5.
  EXPECT_EQ(progress.positions, (std::vector<int>{20, 60}));
  progress.positions.clear();
  c.BuildOutput();
  EXPECT_EQ(progress.positions, (std::vector<int>{50, 100}));
}

}  // namespace
}  // namespace velmora
