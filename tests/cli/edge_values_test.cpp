// Values at the edges of what the console takes: each is converted as stated or refused with
// a message that names what is wrong, and a refusal leaves no target behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/console.h"
#include "tests/support.h"

namespace velmora {
namespace {

using testing::CmdResult;
using testing::RunCmdIn;
using V = std::vector<std::string>;

// Two SubRip cues with CR LF line ends and no blank line after the last cue; most cases below
// convert this fixture.
const std::string kTwoCues =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n";
// The SubRip writer closes every cue with a blank line, so converting kTwoCues back to SubRip
// gives its bytes plus one CR LF.
const std::string kTwoCuesOut = kTwoCues + "\r\n";

// One console run: the fixture is written under name into a fresh directory, args are passed with
// "in" swapped for that name, and the exit status, standard error and target bytes are compared.
struct Case {
  const char* what;
  std::string name;   // the fixture's file name
  std::string input;  // its bytes
  V args;             // "in" stands for the fixture, the target is always "out"
  int status;
  std::string err;
  std::string output;  // the target's bytes; none is written when empty
};

// Each case gets its own TempDir, so a file left by one case cannot satisfy another. The run
// happens inside that directory so the relative names "in" and "out" resolve there.
void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  dir.Write(c.name, c.input);
  V args;
  // Only an argument that is exactly "in" is swapped. Any other argument, the empty string
  // included, reaches the console unchanged.
  for (const std::string& a : c.args) args.push_back(a == "in" ? c.name : a);
  CmdResult r = RunCmdIn(dir, args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  // The expected output decides which check runs, not the status. A run can fail with status 1 and
  // still write a target, as the repaired sixty-minute case does. An empty expectation means the
  // directory holds the fixture alone: no target and no temporary file.
  if (c.output.empty()) {
    EXPECT_EQ(dir.Entries(), V{c.name});
  } else {
    EXPECT_EQ(ReadFile(dir.Path("out")), c.output);
  }
}

// The same refusal comes up with no rate typed, with an empty argument in the rate's place, with
// MicroDVD on both sides where the single number is taken as the input rate, and in the repair
// reading. Any typed rate, 0 included, is used as given. For example, 25 turns cue A's 1 s and 2 s
// into frames 25 and 50.
TEST(EdgeValues, MicroDvdOutputNeedsAFrameRate) {
  const std::string refused =
      "Tirelocmd: Die Ausgangsframerate fehlt: MicroDVD zählt in Bildern, ohne sie stünde jede "
      "Zeit auf Bild 0.\n";
  const Case cases[] = {
      {"no rate typed", "a.srt", kTwoCues, {"in", "md", "out"}, 1, refused, ""},
      {"an empty argument is none",
       "a.srt",
       kTwoCues,
       {"in", "md", "out", "", "2"},
       1,
       refused,
       ""},
      {"MicroDVD on both sides, the input rate only",
       "a.sub",
       "{25}{50}A\r\n",
       {"in", "md", "out", "25"},
       1,
       refused,
       ""},
      {"the repair reading too",
       "a.srt",
       kTwoCues,
       {"--repair", "in", "md", "out"},
       1,
       refused,
       ""},
      // A rate the user typed keeps what it always gave, 0 included.
      {"typed 0", "a.srt", kTwoCues, {"in", "md", "out", "0"}, 0, "", "{0}{0}A\r\n{0}{0}B\r\n"},
      {"no number counts as a typed 0",
       "a.srt",
       kTwoCues,
       {"in", "md", "out", "abc"},
       0,
       "Tirelocmd: Warnung: Argument 4 'abc' ist keine gültige Zahl, es gilt 0.\n",
       "{0}{0}A\r\n{0}{0}B\r\n"},
      {"typed 25",
       "a.srt",
       kTwoCues,
       {"in", "md", "out", "25"},
       0,
       "",
       "{25}{50}A\r\n{75}{100}B\r\n"},
  };
  for (const Case& c : cases) Check(c);
}

// The strict reading fails on a file that no detection rule accepts, and the message names both
// the line and the file. A file that was detected as SubRip fails without that hint.
TEST(EdgeValues, AFileNoRuleRecognisesSaysSo) {
  // Only the first cue has three hour digits ("100:"); the second cue is ordinary.
  const std::string hundredHours =
      "1\r\n100:00:01,000 --> 100:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> "
      "00:00:04,000\r\nB\r\n";
  // The repair reading accepts hour fields over 99 and writes them back unchanged into WebVTT.
  const Case cases[] = {
      {"text that is no subtitle file",
       "notes.txt",
       "hello\r\nworld\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: 'wo' ist kein gültiger Integerwert (Zeile 2); das Format der Datei notes.txt "
       "ist nicht erkannt.\n",
       ""},
      {"three hour digits defeat the strict detection",
       "long.srt",
       hundredHours,
       {"in", "sr", "out"},
       1,
       "Tirelocmd: ':0' ist kein gültiger Integerwert (Zeile 2); das Format der Datei long.srt "
       "ist nicht erkannt.\n",
       ""},
      {"... and the repair reading reads them",
       "long.srt",
       hundredHours,
       {"--repair", "in", "vt", "out"},
       0,
       "",
       "WEBVTT\r\n\r\n100:00:01.000 --> 100:00:02.000\r\nA\r\n\r\n00:00:03.000 --> "
       "00:00:04.000\r\nB\r\n\r\n"},
      // A file the detection took for SubRip fails as it always did.
      {"a recognised SubRip file",
       "later.srt",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n100:00:03,000 --> 100:00:04,000\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: ':0' ist kein gültiger Integerwert.\n",
       ""},
  };
  for (const Case& c : cases) Check(c);
}

// At an input rate of 4294967294000, frame 4294967294000 is 1000 ms, so frames can still be told
// apart. At 1e300 every frame would round to 0 and the rate is refused. Offsets must be finite and
// no larger in size than 2147483.647 s. That is 2147483647 ms, written as 596:31:23.647 (596 h =
// 2145600 s, remainder 1883.647 s = 31 min 23.647 s).
TEST(EdgeValues, NumbersNoTimeCanTake) {
  const Case cases[] = {
      {"a rate at which every frame is at 0 ms",
       "a.sub",
       "{25}{50}A\r\n",
       {"in", "sr", "out", "1e300"},
       1,
       "Tirelocmd: Die Eingangsframerate 1e+300 ist nicht verwendbar: jede Bildnummer ergäbe "
       "die Zeit 0.\n",
       ""},
      {"the largest usable rate still tells frames apart",
       "a.sub",
       "{4294967294000}{4294967294000}A\r\n",
       {"in", "sr", "out", "4294967294000"},
       0,
       "",
       "1\r\n00:00:01,000 --> 00:00:01,000\r\nA\r\n\r\n"},
      {"offset nan",
       "a.srt",
       kTwoCues,
       {"in", "sr", "out", "nan"},
       1,
       "Tirelocmd: Argument 4 'nan' ist als Offset nicht verwendbar.\n",
       ""},
      {"offset -Infinity after the rates",
       "a.sub",
       "{25}{50}A\r\n",
       {"in", "md", "out", "25", "25", "-Infinity"},
       1,
       "Tirelocmd: Argument 6 '-Infinity' ist als Offset nicht verwendbar.\n",
       ""},
      {"an offset beyond every format's times",
       "a.srt",
       kTwoCues,
       {"in", "md", "out", "25", "3e6"},
       1,
       "Tirelocmd: Argument 5 '3e6' ist als Offset zu groß: jedes Format fasst höchstens "
       "596:31:23.647.\n",
       ""},
      {"an offset beyond the double range",
       "a.srt",
       kTwoCues,
       {"in", "sr", "out", "-1e400"},
       1,
       "Tirelocmd: Argument 4 '-1e400' ist als Offset zu groß: jedes Format fasst höchstens "
       "596:31:23.647.\n",
       ""},
      {"the largest offset still converts",
       "a.srt",
       "1\r\n00:00:00,000 --> 00:00:00,000\r\nA\r\n",
       {"in", "vt", "out", "2147483.647"},
       0,
       "",
       "WEBVTT\r\n\r\n596:31:23.647 --> 596:31:23.647\r\nA\r\n\r\n"},
  };
  for (const Case& c : cases) Check(c);
}

// The repair reading skips a MicroDVD rate line it cannot use and notes it. With no rate typed it
// then assumes 23.976. For example, {24}{48} becomes 24/23.976 = 1.001 s, giving 00:00:01,001 to
// 00:00:02,002.
TEST(EdgeValues, RateLinesAClassAndSixtyMinutes) {
  // The tail of the note shared by both rate-line cases.
  const std::string assumed = "keine Bildrate angegeben und keine in der Datei: 23.976 angenommen";
  // --class on a file without classes only warns. A minute or second field of 60 stops the strict
  // reading at the line that holds it. The repair reading drops that cue and writes the rest, yet
  // still ends with status 1. A time that is too large is quoted exactly as written, leading zero
  // included.
  const Case cases[] = {
      {"a rate line NaN",
       "nan.sub",
       "{1}{1}NaN\r\n{24}{48}A\r\n",
       {"--repair", "in", "sr", "out"},
       0,
       "Tirelocmd: 'nan.sub', Zeile 1: Bildrate 'NaN' der Datei nicht verwendbar, Zeile "
       "ausgelassen.\nTirelocmd: 'nan.sub', Zeile 2: " +
           assumed + ".\n",
       "1\r\n00:00:01,001 --> 00:00:02,002\r\nA\r\n\r\n"},
      {"a rate line of a millionth",
       "tiny.sub",
       "{1}{1}0.000001\r\n{24}{48}A\r\n",
       {"--repair", "in", "sr", "out"},
       0,
       "Tirelocmd: 'tiny.sub', Zeile 1: Bildrate '0.000001' der Datei nicht verwendbar, Zeile "
       "ausgelassen.\nTirelocmd: 'tiny.sub', Zeile 2: " +
           assumed + ".\n",
       "1\r\n00:00:01,001 --> 00:00:02,002\r\nA\r\n\r\n"},
      {"a class for a file without classes",
       "a.srt",
       kTwoCues,
       {"--repair", "--class", "ENUSCC", "in", "sr", "out"},
       0,
       "Tirelocmd: Warnung: --class 'ENUSCC' nicht verwendet: a.srt hat keine Sprachklassen.\n",
       kTwoCuesOut},
      {"sixty minutes, strict",
       "m.vtt",
       "WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n\r\n00:60:00.000 --> "
       "00:61:00.000\r\nB\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: Zeile 6: Zeit '00:60:00.000' ist ungültig: Minuten und Sekunden gehen nur "
       "bis 59.\n",
       ""},
      {"sixty seconds, strict",
       "s.vtt",
       "WEBVTT\r\n\r\n00:01.000 --> 00:60.000\r\nA\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: Zeile 3: Zeit '00:60.000' ist ungültig: Minuten und Sekunden gehen nur bis "
       "59.\n",
       ""},
      {"sixty minutes, repaired",
       "m.vtt",
       "WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n\r\n00:60:00.000 --> "
       "00:61:00.000\r\nB\r\n",
       {"--repair", "in", "sr", "out"},
       1,
       "Tirelocmd: 'm.vtt', Zeile 6: Zeit '00:60:00.000' ist ungültig: Minuten und Sekunden "
       "gehen nur bis 59, Untertitel ausgelassen.\n",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"},
      {"a time too large is quoted as written",
       "big.vtt",
       "WEBVTT\r\n\r\n0999:00:00.000 --> 1000:00:00.000\r\nA\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: Zeit '0999:00:00.000' ist zu groß: jedes Format fasst höchstens "
       "596:31:23.647.\n",
       ""},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace velmora
