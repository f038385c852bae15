/*
 * Tests the sync calculator. It takes two source times and two target times, given in seconds, in
 * hhmmss, or as frames on a MicroDVD side, and derives an offset, input and output frame rates and
 * a time factor. Each result is checked against expected numbers and label texts. It is also
 * checked by carrying the source times through a real Converter built from those results and
 * seeing that they land on the targets. Division failures, silent stops and the parsing of entries
 * are covered too.
 */
#include "core/sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "core/converter.h"
#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "tests/core/sync_cases.h"
#include "tests/support.h"

namespace velmora {
namespace {

constexpr TimeEntryMode kSec = TimeEntryMode::Seconds;
constexpr TimeEntryMode kHms = TimeEntryMode::Hhmmss;

// Fields go in the order source 1, source 2, target 1, target 2, then the two entry modes, which
// default to plain seconds.
SyncEntries Entries(const char* s1, const char* s2, const char* t1, const char* t2,
                    TimeEntryMode source = kSec, TimeEntryMode target = kSec) {
  return {s1, s2, t1, t2, source, target};
}

// Where a source time ends up after a real conversion with the results as settings, in the
// target's units (frames on a MicroDVD side, seconds elsewhere).
double Carried(const SyncResults& r, int32_t inputFormat, int32_t outputFormat, double source) {
  // A Converter configured only with the four results, so the carry uses the same retiming code as
  // a real conversion.
  Converter c;
  c.settings.inputFps = r.resultInputFps;
  c.settings.outputFps = r.resultOutputFps;
  c.settings.offsetSeconds = r.resultOffset;
  c.settings.timeFactor = r.resultFactor;
  // A MicroDVD source is a frame number: it is rounded and turned into ms with the settings'
  // Retimer. Any other source is seconds, rounded to whole ms and passed through Retime.
  const std::string ms = inputFormat == kMicroDvd
                             ? FramesToMs(Retimer(c.settings), IntToStr(std::llround(source)))
                             : IntToStr(c.Retime(std::llround(source * 1000)));
  // Converting back to the target's units lets the result be compared directly with the target
  // entries read by ReadSyncTimes.
  return outputFormat == kMicroDvd ? std::stod(MsToFrames(c.settings.outputFps, ms))
                                   : std::stod(ms) / 1000;
}

// Takes the four shared format cases plus three more. The SAMI-to-SubViewer one gives factor
// (600-10)/(615-13.2) = 590/601.8 ≈ 0.98039 and offset 10 - 13.2*0.98039 ≈ -2.941. The hhmmss
// target 013000.5 is 5400.5 s, so its offset is 5400.5 - 10 = 5390.5.
TEST(SyncCalculation, EachFormatCaseCarriesBothReferencePoints) {
  struct Case {
    const char* name;
    int32_t in, out;
    SyncEntries entries;
    SyncResults results;  // offset, input fps, output fps, factor
    std::array<const char*, 4> labels;
  };
  std::vector<Case> cases;
  for (const SyncFormatCase& c : kSyncFormatCases) {
    cases.push_back({c.name, c.in, c.out, Entries(c.times[0], c.times[1], c.times[2], c.times[3]),
                     c.results, c.labels});
  }
  const Case more[] = {
      {"D: 2 % slow and 3 s late, SAMI to SubViewer",
       kSami,
       kSubViewer,
       Entries("13.2", "615", "10", "600"),
       {-2.9411764705882355, 0, 0, 0.98039215686274506},
       {"0.000 fps", "0.000 fps", "-2.9 s", "0.98039"}},
      {"hhmmss source, plain target",
       kSubRip,
       kSubRip,
       Entries("000010", "000150", "10", "110", kHms, kSec),
       {0, 0, 0, 1},
       {"0.000 fps", "0.000 fps", "0.0 s", "1.00000"}},
      {"plain source, hhmmss target",
       kSubRip,
       kSami,
       Entries("10", "110", "013000.5", "013140.5", kSec, kHms),
       {5390.5, 0, 0, 1},
       {"0.000 fps", "0.000 fps", "5390.5 s", "1.00000"}},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncResults r;
    // ASSERT stops the case here, so the later checks never run on results the calculator did not
    // fill.
    ASSERT_TRUE(CalculateSync(c.entries, c.in, c.out, r));
    EXPECT_DOUBLE_EQ(r.resultOffset, c.results.resultOffset);
    EXPECT_DOUBLE_EQ(r.resultInputFps, c.results.resultInputFps);
    EXPECT_DOUBLE_EQ(r.resultOutputFps, c.results.resultOutputFps);
    EXPECT_DOUBLE_EQ(r.resultFactor, c.results.resultFactor);
    // The label texts show the rates with three decimals and "fps", the offset with one decimal
    // and "s", and the factor with five decimals.
    const auto labels = SyncLabelTexts(r);
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i], c.labels[i]) << i;

    double s1, s2, t1, t2;
    // The entries are read back with the same parser the calculator uses, so the targets are
    // compared in seconds even when they were typed as hhmmss.
    ASSERT_TRUE(ReadSyncTimes(c.entries.int1, c.entries.int2, c.entries.sourceMode, s1, s2));
    ASSERT_TRUE(ReadSyncTimes(c.entries.ot1, c.entries.ot2, c.entries.targetMode, t1, t2));
    EXPECT_DOUBLE_EQ(Carried(r, c.in, c.out, s1), t1);
    EXPECT_DOUBLE_EQ(Carried(r, c.in, c.out, s2), t2);
  }
}

// A zero divisor with a nonzero dividend gives the division-by-zero message. 0/0 gives the
// invalid-operation message. In both cases only the factor is reset to 1, so the reset runs before
// any division.
TEST(SyncCalculation, DivisionByZeroFailsAndOnlyResetsTheFactor) {
  struct Case {
    const char* name;
    int32_t in, out;
    SyncEntries entries;
    const char* message;
  } cases[] = {
      {"D, equal source times", kSubRip, kSubRip, Entries("10", "10", "12", "122"),
       "Gleitkommadivision durch Null"},
      {"D, both sides equal", kSubRip, kSubRip, Entries("10", "10", "12", "12"),
       "Ungültige Gleitkommaoperation"},
      {"A, equal target times", kMicroDvd, kSami, Entries("250", "2750", "12", "12"),
       "Gleitkommadivision durch Null"},
      {"A, equal source frames: a rate of 0", kMicroDvd, kSami, Entries("250", "250", "12", "112"),
       "Gleitkommadivision durch Null"},
      {"A, both sides equal", kMicroDvd, kSami, Entries("250", "250", "12", "12"),
       "Ungültige Gleitkommaoperation"},
      {"B, equal source times", kSubViewer, kMicroDvd, Entries("12", "12", "250", "2750"),
       "Gleitkommadivision durch Null"},
      {"B, equal target frames: a rate of 0", kSubViewer, kMicroDvd,
       Entries("12", "112", "250", "250"), "Gleitkommadivision durch Null"},
      {"C, equal target frames", kMicroDvd, kMicroDvd, Entries("250", "2750", "300", "300"),
       "Gleitkommadivision durch Null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preset values, and a factor of 0, make any write or reset by the calculator visible
    // afterwards.
    SyncResults r{7, 8, 9, 0};
    EXPECT_EQ(FailureOf([&] { CalculateSync(c.entries, c.in, c.out, r); }), c.message)
        << "no failure";
    EXPECT_EQ(r.resultOffset, 7);
    EXPECT_EQ(r.resultInputFps, 8);
    EXPECT_EQ(r.resultOutputFps, 9);
    EXPECT_EQ(r.resultFactor, 1);
  }
}

// An empty or non-numeric entry counts as 0. So every entry in the first loop has a first time of
// 0 on one side and returns false after the factor reset, with the other results untouched.
TEST(SyncCalculation, SilentStops) {
  // A first time of 0 on either side stops after the factor reset.
  for (const SyncEntries& e : {Entries("0", "110", "12", "122"), Entries("10", "110", "0", "1"),
                               Entries("", "110", "12", "122"), Entries("x", "1", "2", "3")}) {
    SyncResults r{7, 8, 9, 0};
    EXPECT_FALSE(CalculateSync(e, kSubRip, kSubRip, r)) << e.int1 << " " << e.ot1;
    EXPECT_EQ(r.resultOffset, 7);
    EXPECT_EQ(r.resultInputFps, 8);
    EXPECT_EQ(r.resultOutputFps, 9);
    EXPECT_EQ(r.resultFactor, 1);
  }
  // A short hhmmss entry in either group stops before it: nothing changes at all.
  for (const SyncEntries& e : {Entries("00001", "000150", "10", "110", kHms, kSec),
                               Entries("000010", "000150", "000010", "", kSec, kHms)}) {
    // The hhmmss length check runs before the factor reset, so the factor keeps its preset 0.
    SyncResults r{7, 8, 9, 0};
    EXPECT_FALSE(CalculateSync(e, kSubRip, kSubRip, r)) << e.int1 << " " << e.ot2;
    EXPECT_EQ(r.resultOffset, 7);
    EXPECT_EQ(r.resultFactor, 0);
  }
}

// The whole text must be a number, with leading blanks allowed and a single comma taken as the
// point. Anything else, including a trailing blank or two separators, gives 0 rather than a
// failure.
TEST(SyncEntries, MalformedEntriesCountAsZeroOrTakeTheCommaAsPoint) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5}, {"12,5", 12.5}, {"  -3", -3}, {"1e2", 100}, {".5", 0.5}, {"", 0},
      {"abc", 0},     {"12 ", 0},     {"1,2,3", 0}, {"1,5.0", 0}, {"1:30", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SyncEntryValue(c.text), c.value) << c.text;
}

// The first two characters are hours, the next two minutes, and the rest seconds, read with
// SyncEntryValue. For example "100000000" gives 10 h, 00 min and seconds "00000", which is 36000.
// An entry shorter than six characters fails.
TEST(SyncEntries, HhmmssRunsHoursMinutesAndSecondsTogether) {
  const struct {
    const char* text;
    double seconds;
  } cases[] = {
      {"013000.5", 5400.5},                            // 1 h 30 min 0.5 s
      {"000150", 110},      {"009999", 99 * 60 + 99},  // 60 or more is taken as it stands
      {"0130,5", 5400.5},                              // seconds ",5" with the comma as point
      {"xx0010", 10},                                  // a malformed part counts as 0
      {"100000000", 36000},                            // seconds "00000"
  };
  for (const auto& c : cases) {
    double t1 = -1, t2 = -1;
    // The second entry "000000" always reads as 0.
    ASSERT_TRUE(ReadSyncTimes(c.text, "000000", kHms, t1, t2)) << c.text;
    EXPECT_DOUBLE_EQ(t1, c.seconds) << c.text;
    EXPECT_EQ(t2, 0);
  }
  double t1, t2;
  // Either entry being short makes the whole read fail, here "01300" with five characters and an
  // empty second entry.
  EXPECT_FALSE(ReadSyncTimes("01300", "000000", kHms, t1, t2));
  EXPECT_FALSE(ReadSyncTimes("000000", "", kHms, t1, t2));
  // Plain mode has no length rule.
  EXPECT_TRUE(ReadSyncTimes("5", "", kSec, t1, t2));
  EXPECT_EQ(t1, 5);
}

}  // namespace
}  // namespace velmora
