/*
 * Checks MicroDVD frame conversion, reading and writing against tables of worked numbers, each
 * case on a fresh Converter so no setting carries over. Reading is compared as the flat cue list
 * in outdata, three lines a cue: start ms, end ms, text. Failures are caught by FailureOf and
 * compared by message, together with what outdata already holds at that point. Writing goes
 * through WriteCues, and one table runs over every format in Formats().
 */
#include "core/formats/microdvd.h"

#include <gtest/gtest.h>

#include "core/failure.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::FileText;
using testing::Lines;
using testing::ReadCues;
using testing::WriteCues;
using Cues = std::vector<std::string>;

// The cases follow frames / inputFps * 1000, with timeFactor and offsetSeconds applied, rounded
// half away from zero: 100 frames at 25 fps is 4000 ms, 2000 with factor 0.5, 3000 with offset -1
// s; 1 frame at 16 fps is 62.5 ms, giving 63, and with offset -0.125 s it is -62.5, giving -63.
TEST(FramesToMs, WorkedExamples) {
  struct Case {
    const char* frames;
    double fps;
    double offset;
    double factor;
    const char* ms;
  };
  const Case cases[] = {
      {"100", 25, 0, 1, "4000"},
      {"1", 23.976, 0, 1, "42"},  // 41.708...
      {"1", 16, 0, 1, "63"},      // 62.5, halves away from zero
      {"1", 16, -0.125, 1, "-63"},
      {"0", 25, -0.0003, 1, "-0"},  // just below zero keeps its sign
      {"0", 25, 0, 1, "0"},
      {"100", 25, 0, 0.5, "2000"},
      {"100", 25, -1, 1, "3000"},
      // Frames past 2147483 give milliseconds beyond 32 bits; they still convert.
      {"2147484", 25, 0, 1, "85899360"},
      {"9000000000", 25, 0, 1, "360000000000"},
  };
  // Results are compared as text, where "-0" and "0" differ: -0.0003 s is -0.3 ms, which rounds to
  // zero and keeps its sign.
  for (const Case& k : cases) {
    Converter c;
    c.settings.inputFps = k.fps;
    c.settings.offsetSeconds = k.offset;
    c.settings.timeFactor = k.factor;
    EXPECT_EQ(FramesToMs(Retimer(c.settings), k.frames), k.ms) << k.frames << " at " << k.fps;
  }
}

// A nonzero count over rate 0 fails as division by zero, and 0 over 0 as an invalid operation.
// Empty frame text fails even at rate 0, so the number is parsed before anything is divided.
TEST(FramesToMs, Failures) {
  struct Case {
    const char* frames;
    double fps;
    const char* message;
  };
  const Case cases[] = {
      {"5", 0, "Gleitkommadivision durch Null"},
      {"0", 0, "Ungültige Gleitkommaoperation"},  // 0 / 0
      {"", 25, "'' ist kein gültiger Integerwert"},
      {"", 0, "'' ist kein gültiger Integerwert"},  // the number fails before the division
  };
  for (const Case& k : cases) {
    Converter c;
    c.settings.inputFps = k.fps;
    EXPECT_EQ(FailureOf([&] { FramesToMs(Retimer(c.settings), k.frames); }), k.message)
        << k.frames << " at " << k.fps;
  }
}

// Rounds half to even: 100 ms at 25 fps is 2.5 frames, giving 2, and 140 ms is 3.5, giving 4.
// Millisecond text is read by its leading digits and never fails: text without digits gives 0, and
// so does rate 0.
TEST(MsToFrames, WorkedExamples) {
  struct Case {
    const char* ms;
    double fps;
    const char* frames;
  };
  const Case cases[] = {
      {"100", 25, "2"},  // 2.5, halves to even
      {"140", 25, "4"},  // 3.5
      {"4000", 25, "100"},
      {"1000", 23.976, "24"},
      {"-0", 25, "0"},
      {"-1000", 25, "-25"},
      {"3600000000", 25, "90000000"},
      // Text in a time position (an out-of-step cue list) counts by its leading digits.
      {"Hello", 25, "0"},
      {"4000 ms", 25, "100"},
      {"  2000", 25, "50"},
      {"", 25, "0"},
      {"4000", 0, "0"},
  };
  for (const Case& k : cases) {
    Converter c;
    c.settings.outputFps = k.fps;
    EXPECT_EQ(MsToFrames(c.settings.outputFps, k.ms), k.frames) << "'" << k.ms << "' at " << k.fps;
  }
}

struct ReadCase {
  const char* name;
  std::string input;
  Cues cues;
};
// Lets gtest print a failing parameter as its name rather than as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class MicroDvdReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MicroDvdReadTable, GivesCueList) {
  Converter c;
  EXPECT_EQ(ReadCues(c, kMicroDvd, GetParam().input), GetParam().cues);
  // The reader leaves its input alone.
  EXPECT_EQ(c.indata.Text(), GetParam().input);
}

// The generator names each instance after its case, so names must be unique gtest identifiers. In
// "{100}{250" the scan stops before the last character, so the end frame is 25 and the end is 1000
// ms. Lines such as "{1}{}", blank ones and ones not starting with a brace are passed over without
// failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MicroDvdReadTable,
    ::testing::Values(
        ReadCase{"plain", FileText({"{100}{250}A|B"}), {"4000", "10000", "A<br>B"}},
        ReadCase{
            "blanks_around_are_trimmed", FileText({" \t{100}{250}A  "}), {"4000", "10000", "A"}},
        ReadCase{"only_the_brace_groups", FileText({"{1}{1}"}), {"40", "40", ""}},
        ReadCase{"frame_rate_line_is_an_ordinary_cue",
                 FileText({"{1}{1}25.000"}),
                 {"40", "40", "25.000"}},
        ReadCase{"style_codes_stay_in_the_text",
                 FileText({"{100}{250}{Y:i}Hello|{y:b}World"}),
                 {"4000", "10000", "{Y:i}Hello<br>{y:b}World"}},
        // The digit scan never takes the last character.
        ReadCase{"line_ending_inside_the_end_frame", FileText({"{100}{250"}), {"4000", "1000", ""}},
        ReadCase{"short_and_foreign_lines_skipped",
                 FileText({"{1}{}", "", "x{1}{2}Hi", " ", "{0}{25}ok"}),
                 {"0", "1000", "ok"}},
        ReadCase{"frames_beyond_32_bit_milliseconds",
                 FileText({"{2147484}{9000000000}big"}),
                 {"85899360", "360000000000", "big"}},
        ReadCase{"two_lines",
                 FileText({"{0}{25}a", "{50}{75}b"}),
                 {"0", "1000", "a", "2000", "3000", "b"}},
        ReadCase{"empty_input", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading stops at the first frame field without digits, so "later" never appears, while the valid
// first cue stays in outdata. A minus sign is no digit, so "{-164}" gives an empty number.
TEST(MicroDvdRead, BadFrameStopsReadingAndKeepsEarlierCues) {
  struct Case {
    const char* line;
    const char* message;
    Cues appended;  // the start stays when only the end fails
  };
  const Case cases[] = {
      // The end field starts at "{".
      {"{100} {250}x", "'' ist kein gültiger Integerwert", {"4000"}},
      {"{-164}{-68}x", "'' ist kein gültiger Integerwert", {}},  // no negative frames
      {"{}{250}x", "'' ist kein gültiger Integerwert", {}},
  };
  for (const Case& k : cases) {
    Converter c;
    c.indata.SetText(FileText({"{25}{50}ok", k.line, "{75}{100}later"}));
    c.settings.inputFormat = kMicroDvd;
    EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), k.message) << k.line;
    Cues expected = {"1000", "2000", "ok"};
    expected.insert(expected.end(), k.appended.begin(), k.appended.end());
    EXPECT_EQ(Lines(c.outdata), expected) << k.line;
  }
}

// The line "not a cue" is passed over. The first cue then fails at its start frame before anything
// is appended, so outdata stays empty.
TEST(MicroDvdRead, ZeroInputFrameRateFailsAtTheFirstCue) {
  for (const auto& [first, message] : {std::pair{"{25}{50}a", "Gleitkommadivision durch Null"},
                                       std::pair{"{0}{50}a", "Ungültige Gleitkommaoperation"}}) {
    Converter c;
    c.settings.inputFps = 0;
    c.indata.SetText(FileText({"not a cue", first}));
    c.settings.inputFormat = kMicroDvd;
    EXPECT_EQ(FailureOf([&] { c.LiesDatei(); }), message) << first;
    EXPECT_EQ(c.outdata.Count(), 0u);
  }
}

// Each full cue becomes "{start}{end}text", with <br> in any case turned into "|". For example,
// 3600000 ms at 23.976 is 86313.6 frames, giving 86314. Trailing lines short of a full cue are
// dropped, and the outputHeader set here must not appear.
TEST(MicroDvdWrite, OneLinePerCue) {
  struct Case {
    const char* name;
    double fps;
    Cues cueList;
    Cues lines;
  };
  const Case cases[] = {
      {"breaks", 25, {"4000", "10000", "A<br>B<BR>C"}, {"{100}{250}A|B|C"}},
      {"halves_to_even", 25, {"100", "140", "x"}, {"{2}{4}x"}},
      {"bar_in_text_stays", 25, {"0", "40", "a|b"}, {"{0}{1}a|b"}},
      {"empty_text", 25, {"0", "40", ""}, {"{0}{1}"}},
      {"minus_zero", 25, {"-0", "-0", "x"}, {"{0}{0}x"}},
      {"negative", 25, {"-1000", "0", "x"}, {"{-25}{0}x"}},
      {"ntsc", 23.976, {"1000", "3600000", "x"}, {"{24}{86314}x"}},
      {"zero_rate_gives_frame_0", 0, {"1000", "2000", "x"}, {"{0}{0}x"}},
      {"times_beyond_32_bits", 25, {"3600000000", "3600000040", "x"}, {"{90000000}{90000001}x"}},
      {"leftover_lines_ignored", 25, {"0", "40", "a", "80", "120"}, {"{0}{1}a"}},
      {"empty_cue_list", 25, {}, {}},
  };
  for (const Case& k : cases) {
    Converter c;
    c.settings.outputFps = k.fps;
    c.settings.outputHeader = "[INFORMATION] never written";
    EXPECT_EQ(WriteCues(c, kMicroDvd, k.cueList), k.lines) << k.name;
  }
}

// A cue list out of step puts text where a time belongs. Every writer refuses it, where the
// frame and SAMI writers once wrote it as a time and reported success.
TEST(AllWriters, RefuseTextWhereATimeBelongs) {
  // MsToFrames alone would read "Hello" as 0 and "4000 ms" as 4000. These cases therefore need
  // each writer to reject such a time with the integer message that quotes it.
  const struct {
    Cues cueList;
    std::string message;
  } cases[] = {
      {{"1000", "2000", "a", "Hello", "4000", "b"}, "'Hello' ist kein gültiger Integerwert"},
      {{"1000", "4000 ms", "b"}, "'4000 ms' ist kein gültiger Integerwert"},
      {{"", "40", "b"}, "'' ist kein gültiger Integerwert"},
  };
  // Looping over Formats() puts every listed format under the same cases, and a failure names the
  // format by its key.
  for (const FormatInfo& format : Formats()) {
    for (const auto& k : cases) {
      Converter c;
      EXPECT_EQ(FailureOf([&] { WriteCues(c, format.code, k.cueList); }), k.message)
          << format.identity.key;
    }
  }
}

// At equal rates, frame to ms to frame must give back each frame, including ms past 32 bits and
// "c|d" by way of <br>. The whole text is compared, so the writer's line endings must match
// FileText's.
TEST(MicroDvdRoundTrip, EqualFrameRatesKeepEveryFrame) {
  const std::string input = FileText(
      {"{0}{1}a", "{2}{3}b", "{12345}{12346}c|d", "{90001}{90050}e", "{2147484}{3000000}f"});
  // At 999 fps, frame 2 is 2.002 ms, kept as 2, and 2 ms is 1.998 frames, giving 2 again.
  for (double fps : {1.0, 16.0, 23.976, 25.0, 29.97, 30.0, 59.94, 999.0}) {
    Converter c;
    c.settings.inputFps = fps;
    c.settings.outputFps = fps;
    c.indata.SetText(input);
    c.settings.inputFormat = kMicroDvd;
    c.settings.outputFormat = kMicroDvd;
    c.LiesDatei();
    c.BuildOutput();
    EXPECT_EQ(c.outdata.Text(), input) << fps;
  }
}

}  // namespace
}  // namespace velmora
