// Retiming rounds once: a time is retimed from its source's own precision and rounded to what
// the output writes, never to milliseconds first.
#include <gtest/gtest.h>

#include <string>

#include "core/converter.h"
#include "core/formats/microdvd.h"
#include "core/formats/subrip.h"
#include "core/formats/substation.h"
#include "core/formats/subviewer.h"
#include "core/formats/ttml.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::Lines;

// One SubRip cue whose end is fixed at two minutes, so a case varies only the start time it
// checks.
std::string SubRipAt(const std::string& start) {
  return "1\r\n" + start + " --> 00:02:00,000\r\nText\r\n\r\n";
}

// The Format line lists the v4.00+ fields in order, so the start and end land in the second and
// third fields of the Dialogue line, where the expected text looks for them.
std::string ScriptAt(const std::string& start, const std::string& end) {
  return "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[Events]\r\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
         "Dialogue: 0," +
         start + "," + end + ",Default,,0,0,0,,Text\r\n";
}

// The begin value is passed as typed, so a case can give four fraction digits and put a time
// between two milliseconds.
std::string TtmlAt(const std::string& begin) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"" +
         begin + "\" end=\"00:02:00.000\">Text</p></div></body></tt>\r\n";
}

// The written text is found as a substring, so it carries a neighbour such as " -->", "," or "{"
// that pins which of the two times matched. Only the MicroDVD-input case changes inputFps from 25.
struct Case {
  const char* why;
  FormatCode input;
  std::string source;
  double factor;
  double offset;
  FormatCode output;
  std::string written;  // a piece of the output that holds the rounded time
  double inputFps = 25;
};

// Input format, factor, offset and fps are set after LoadBytes and before LiesDatei reads;
// BuildOutput then writes. The lines are joined with "\n", so an expected piece never has to
// contain the file's own line breaks.
std::string Converted(const Case& k) {
  Converter c;
  c.LoadBytes(k.source, Reading::Strict);
  c.settings.inputFormat = k.input;
  ChooseOutputFormat(c.settings, k.output);
  c.settings.timeFactor = k.factor;
  c.settings.offsetSeconds = k.offset;
  c.settings.inputFps = k.inputFps;
  c.LiesDatei();
  c.BuildOutput();
  std::string text;
  for (const std::string& line : Lines(c.outdata)) text += line + "\n";
  return text;
}

TEST(RetimingRoundsOnce, ToTheOutputsPrecision) {
  const Case cases[] = {
      // Milliseconds, halves to even.
      {"a tie goes to the even millisecond", kSubRip, SubRipAt("00:00:01,001"), 0.5, 0, kSubRip,
       "00:00:00,500 -->"},
      {"500.5 ms and 0.2 ms are 500.7 ms, not 500 + 0", kSubRip, SubRipAt("00:00:01,001"), 0.5,
       0.0002, kSubRip, "00:00:00,501 -->"},
      {"a TTML fraction's halves go away from zero, as they always did", kTtml,
       TtmlAt("00:00:00.5005"), 1, 0, kSubRip, "00:00:00,501 -->"},
      {"500.5 ms × 3 is 1501.5 ms, not 501 × 3", kTtml, TtmlAt("00:00:00.5005"), 3, 0, kSubRip,
       "00:00:01,502 -->"},
      // SubStation's hundredths, halves towards the later time.
      {"79.7648 s is .76, not 79.765 s rounded again", kSubStation,
       ScriptAt("0:01:14.10", "0:01:16.00"), 1.04271, 2.5, kSubStation,
       "Dialogue: 0,0:01:19.76,0:01:21.75,"},
      {"1004.5045 ms is .00, not 1005 ms rounded again", kSubRip, SubRipAt("00:00:01,003"), 1.0015,
       0, kSubStation, "Dialogue: 0,0:00:01.00,"},
      {"1.505 as typed puts 1000 ms on a tie, which goes later", kSubRip, SubRipAt("00:00:01,000"),
       1.505, 0, kSubStation, "Dialogue: 0,0:00:01.51,"},
      {"1004.5 ms of a TTML document is .00 without any retiming", kTtml, TtmlAt("00:00:01.0045"),
       1, 0, kSubStation, "Dialogue: 0,0:00:01.00,"},
      // SubViewer's hundredths, cut.
      {"1669.5007 ms cuts to .66, not 1670 ms to .67", kSubRip, SubRipAt("00:00:01,669"), 1.0003, 0,
       kSubViewer, "00:00:01.66,"},
      {"1.001 as typed makes 100 s 100.1 s, not a hair less cut to .09", kSubRip,
       SubRipAt("00:01:40,000"), 1.001, 0, kSubViewer, "00:01:40.10,"},
      // MicroDVD's frames of the output rate, halves to even.
      {"1019.5095 ms is frame 25.49, not 1020 ms at frame 25.5", kSubRip, SubRipAt("00:00:01,019"),
       1.0005, 0, kMicroDvd, "{25}{"},
      {"a frame tie goes to the even frame", kSubRip, SubRipAt("00:00:01,020"), 1, 0, kMicroDvd,
       "{26}{"},
      {"frame 129 at 23.976 is frame 134.51 at 25, not 5380 ms at 134.5", kMicroDvd,
       "{129}{200}Text\r\n", 1, 0, kMicroDvd, "{135}{209}", 23.976},
  };
  // EXPECT rather than ASSERT, so every failing case prints its reason and the whole output and
  // the remaining cases still run.
  for (const Case& k : cases) {
    const std::string output = Converted(k);
    EXPECT_NE(output.find(k.written), std::string::npos) << k.why << "\n" << output;
  }
}

}  // namespace
}  // namespace velmora
