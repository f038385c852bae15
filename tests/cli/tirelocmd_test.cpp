/*
 * Tests the console converter in two ways: in-process through RunCmdIn in a fresh TempDir, and as
 * the built program started by std::system, with unit checks of the CommandLine helpers in
 * between. Most tests are tables of cases, each giving an argument vector and the expected status,
 * standard output, standard error and target bytes. Messages are German and compared verbatim, so
 * any change to the program's wording must be mirrored here. RepairRun and CheckRepairRuns share
 * one pattern for the runs that use --repair. That pattern deletes out.srt before each run, so a
 * file left by an earlier case cannot make a later one pass.
 */
#include "cli/tirelocmd.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "cli/commandline.h"
#include "core/detect.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/settings.h"
#include "tests/cli/console.h"
#include "tests/support.h"

namespace velmora {
namespace {

using testing::CmdResult;
using testing::RunCmdIn;
using V = std::vector<std::string>;

// Expected usage text on standard output, with CRLF line ends, compared byte for byte by every
// test that shows the usage, including the one that redirects the built program's output to a
// file.
const std::string kUsage =
    "Argumente:\r\n"
    "Quelldatei Zielformat Zieldatei [Eingangsframerate] [Ausgangsframerate] [Offset]\r\n"
    "Ein-/Ausgangsframerate ist erforderlich bei MicroDVD-Format als Quelle/Ziel\r\n"
    "Offset muss immer als Letztes angegeben werden. Bei Weglassen Offset=0\r\n"
    "\r\n"
    "Viele Dateien in einen Ordner:\r\n"
    "[--repair [--class NAME]] [--encoding NAME] [--utf8] --into Zielordner [--replace] [--jobs N]"
    " [--input-fps N] [--output-fps N] [--offset Sekunden] Zielformat Quelle...\r\n"
    "Quelle ist eine Datei oder ein Ordner (dessen Untertiteldateien); jede Zieldatei heißt wie"
    " ihre Quelle, mit der Endung des Zielformats\r\n"
    "Vorhandene Zieldateien ersetzt nur --replace; --jobs N wandelt N Dateien zugleich um"
    " (0 oder ohne: so viele wie Kerne)\r\n";

// The second cue starts at 60.040 s, so shifts show in the minutes field: with +2.5 it becomes
// 00:01:02,540.
const std::string kSrt =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nErste Zeile\r\nZweite Zeile\r\n\r\n"
    "2\r\n00:01:00,040 --> 00:01:02,000\r\nEnde\r\n\r\n";

// A usage switch anywhere prints the usage with status 0. When a usage switch follows a complete
// conversion, the conversion still runs, which is what the converts column records.
TEST(TireloCmd, UsageText) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  struct Case {
    V args;
    int status;
    bool converts;
  } cases[] = {
      {{}, 0, false},
      {{"/?"}, 0, false},
      {{"-?"}, 0, false},
      {{"--help"}, 0, false},
      {{"in.srt", "sr", "out.srt", "/?"}, 0, true},
      {{"in.srt", "sr", "out.srt", "2", "-?"}, 0, true},
  };
  for (const auto& c : cases) {
    // The file is removed before each case, so the exists check below reflects only the current
    // run.
    std::filesystem::remove(dir.Path("out.srt"));
    CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.out, kUsage) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(std::filesystem::exists(dir.Path("out.srt")), c.converts);
  }
}

// The format key is case-insensitive, and the target's extension does not choose the format:
// out.sub receives SubRip text. In "-1,5" the comma is read as a decimal separator. Cue 1 then
// runs from 1.000-1.5=-0.5, clamped to 0, to 2.5-1.5=1.000, and cue 2 starts at 60.040-1.5=58.540.
// The clamp only warns, so the status stays 0.
TEST(TireloCmd, ConvertsSubRipWithAndWithoutOffset) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  struct Case {
    V args;
    std::string target, output;
    std::string err = "";
  } cases[] = {
      {{"in.srt", "sr", "out.srt"}, "out.srt", kSrt},
      {{"in.srt", "SR", "out.sub"}, "out.sub", kSrt},
      {{"in.srt", "Sr", "out.srt", "2.5"},
       "out.srt",
       "1\r\n00:00:03,500 --> 00:00:05,000\r\nErste Zeile\r\nZweite Zeile\r\n\r\n"
       "2\r\n00:01:02,540 --> 00:01:04,500\r\nEnde\r\n\r\n"},
      {{"in.srt", "sr", "out.srt", "-1,5"},
       "out.srt",
       "1\r\n00:00:00,000 --> 00:00:01,000\r\nErste Zeile\r\nZweite Zeile\r\n\r\n"
       "2\r\n00:00:58,540 --> 00:01:00,500\r\nEnde\r\n\r\n",
       // The file as always; the cue moved to 0 is said.
       "Tirelocmd: Warnung: 1 Untertitel beginnt vor dem Zeitpunkt 0 und wurde auf 0 gesetzt.\n"},
  };
  for (const auto& c : cases) {
    CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(dir.Path(c.target)), c.output) << ::testing::PrintToString(c.args);
  }
}

// With "sa", defaultSamiHeader and a CRLF are written before the cue lines. An unrecognised key
// such as "xx" still succeeds, but only the CRLF precedes the same SAMI cue lines.
TEST(TireloCmd, SamiKeyWritesTheDefaultHeaderAndAnUnknownKeyLeavesItEmpty) {
  TempDir dir;
  dir.Write("in.srt", "1\r\n00:00:01,000 --> 00:00:02,500\r\nA\r\n");
  const std::string cues =
      "<SYNC start=1000><P>A\r\n<SYNC start=2500><P><br>\r\n</BODY>\r\n</SAMI>\r\n";
  EXPECT_EQ(RunCmdIn(dir, {"in.srt", "sa", "out.smi"}).status, 0);
  EXPECT_EQ(ReadFile(dir.Path("out.smi")), std::string(defaultSamiHeader) + "\r\n" + cues);
  EXPECT_EQ(RunCmdIn(dir, {"in.srt", "xx", "out.smi"}).status, 0);
  EXPECT_EQ(ReadFile(dir.Path("out.smi")), "\r\n" + cues);
}

// A UTF-8 byte order mark on the source is kept in the target. Bare LF and bare CR sources both
// produce CRLF output followed by a blank line after the cue.
TEST(TireloCmd, KeepsTheByteOrderMarkAndReadsAnyLineEnd) {
  TempDir dir;
  dir.Write("bom.srt",
            "\xEF\xBB\xBF"
            "1\n00:00:01,000 --> 00:00:02,000\nA\n");
  dir.Write("cr.srt", "1\r00:00:01,000 --> 00:00:02,000\rA\r");
  const std::string out = "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n";
  EXPECT_EQ(RunCmdIn(dir, {"bom.srt", "sr", "a.srt"}).status, 0);
  EXPECT_EQ(ReadFile(dir.Path("a.srt")), "\xEF\xBB\xBF" + out);
  EXPECT_EQ(RunCmdIn(dir, {"cr.srt", "sr", "b.srt"}).status, 0);
  EXPECT_EQ(ReadFile(dir.Path("b.srt")), out);
}

// Only the missing source yields status 2; every other failure here yields 1, and nothing ever
// goes to standard output. The three over-long offsets differ in length or in form, using an
// exponent, yet all give the same message. That message quotes the first 79 characters and adds an
// ellipsis. The limit 596:31:23.647 equals 2147483647 ms: 596*3600000 + 31*60000 + 23647.
TEST(TireloCmd, FailuresAreReportedWithStatusAndLeaveNoFile) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  dir.Write("bad.srt", "1\r\n00:00:01,000 --> 00:0x:02,500\r\nA\r\n");
  dir.Write("empty.srt", "");
  std::filesystem::create_directory(dir.Path("folder"));
  struct Case {
    V args;
    int status;
    std::string err;
  } cases[] = {
      {{"missing.srt", "sr", "out.srt"}, 2, "Tirelocmd: Datei missing.srt existiert nicht.\n"},
      {{"in.srt"}, 1, "Tirelocmd: Keine Zieldatei angegeben.\n"},
      {{"in.srt", "sr", "folder"}, 1, "Tirelocmd: Datei folder kann nicht erstellt werden.\n"},
      {{"in.srt", "sr", "nowhere/out.srt"},
       1,
       "Tirelocmd: Datei nowhere/out.srt kann nicht erstellt werden.\n"},
      {{"bad.srt", "sr", "out.srt"}, 1, "Tirelocmd: '0x' ist kein gültiger Integerwert.\n"},
      {{"empty.srt", "sr", "out.srt"},
       1,
       "Tirelocmd: '' ist kein gültiger Integerwert (Zeile 2); das Format der Datei empty.srt "
       "ist nicht erkannt.\n"},
      {{"folder", "sr", "out.srt"}, 1, "Tirelocmd: Datei folder kann nicht geöffnet werden.\n"},
      // An offset beyond the range fails alike whatever its length or form, never becomes 0;
      // the message names it, cut as every quoted text.
      {{"in.srt", "sr", "out.srt", std::string(4932, '9')},
       1,
       "Tirelocmd: Argument 4 '" + std::string(79, '9') +
           "…' ist als Offset zu groß: jedes "
           "Format fasst höchstens 596:31:23.647.\n"},
      {{"in.srt", "sr", "out.srt", std::string(4933, '9')},
       1,
       "Tirelocmd: Argument 4 '" + std::string(79, '9') +
           "…' ist als Offset zu groß: jedes "
           "Format fasst höchstens 596:31:23.647.\n"},
      {{"in.srt", "sr", "out.srt", "1" + std::string(5000, '0') + "e-10"},
       1,
       "Tirelocmd: Argument 4 '1" + std::string(78, '0') +
           "…' ist als Offset zu groß: jedes "
           "Format fasst höchstens 596:31:23.647.\n"},
  };
  for (const auto& c : cases) {
    CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // After all failures the folder holds only the inputs, so no failing case left out.srt or any
  // partial file.
  EXPECT_EQ(dir.Entries(), (V{"bad.srt", "empty.srt", "folder", "in.srt"}));
}

// A conversion that fails on its source leaves an existing target byte for byte as it was.
TEST(TireloCmd, FailedConversionKeepsAnExistingTarget) {
  TempDir dir;
  dir.Write("bad.srt", "1\r\nkaputt\r\n");
  dir.Write("out.srt", "bisher");
  EXPECT_EQ(RunCmdIn(dir, {"bad.srt", "sr", "out.srt"}).status, 1);
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "bisher");
}

// The source must be read fully before the target is written. With offset 1, cue 1 moves from
// 00:00:01,000 to 00:00:02,000 in the same file.
TEST(TireloCmd, TargetMayBeTheSource) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  EXPECT_EQ(RunCmdIn(dir, {"in.srt", "sr", "in.srt", "1"}).status, 0);
  EXPECT_EQ(ReadFile(dir.Path("in.srt")).substr(0, 32), "1\r\n00:00:02,000 --> 00:00:03,500");
}

// An offset that does not parse as a whole, such as "2s", is treated as 0 with a warning, so the
// output equals kSrt and the status stays 0.
TEST(TireloCmd, MalformedNumberCountsAsZeroWithAWarning) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  CmdResult r = RunCmdIn(dir, {"in.srt", "sr", "out.srt", "2s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Tirelocmd: Warnung: Argument 4 '2s' ist keine gültige Zahl, es gilt 0.\n");
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kSrt);
}

// With -100 both cues fall before 0, which the plural form of the message reflects. Argument
// numbers in warnings count every command-line word, options included, so "2s" is argument 7 here.
TEST(TireloCmd, MovedCuesAndMistypedArgumentsAreWarnedOf) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      // Every cue before 0, in another format that writes such a time as 0.
      {{"in.srt", "vt", "out.srt", "-100"},
       0,
       "Tirelocmd: Warnung: 2 Untertitel beginnen vor dem Zeitpunkt 0 und wurden auf 0 "
       "gesetzt.\n"},
      // SAMI writes the time as it is: nothing was moved.
      {{"in.srt", "sa", "out.srt", "-100"}, 0, ""},
      // The argument as counted on the command line, options included; a SubRip file has no
      // language class to choose.
      {{"--repair", "--class", "X", "in.srt", "sr", "out.srt", "2s"},
       0,
       "Tirelocmd: Warnung: --class 'X' nicht verwendet: in.srt hat keine Sprachklassen.\n"
       "Tirelocmd: Warnung: Argument 7 '2s' ist keine gültige Zahl, es gilt 0.\n"},
  };
  for (const auto& c : cases) {
    // The last argument tells the cases apart in a failure report.
    SCOPED_TRACE(c.args.back());
    const CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

// The numbers after the three names are assigned by which sides are MicroDVD. With no MicroDVD
// side the first number is the offset and extra numbers are ignored. A MicroDVD source takes the
// input rate first, and a MicroDVD target takes the output rate before the offset. With both
// sides, the order is input rate, output rate, offset. A rate that is not read stays 25, except a
// MicroDVD input rate given no number, which stays 0. An empty result from AssignNumbers means no
// warning was produced.
TEST(CommandLine, NumberTableByMicroDvdSide) {
  struct Case {
    FormatCode in, out;
    V numbers;
    double inputFps, outputFps, offset;
  } cases[] = {
      {kSubRip, kSubRip, {"2.5", "30", "40"}, 25, 25, 2.5},
      {kSubRip, kSubRip, {}, 25, 25, 0},
      {kMicroDvd, kSubRip, {"23.976", "-1"}, 23.976, 25, -1},
      {kMicroDvd, kSubRip, {}, 0, 25, 0},
      {kSubRip, kMicroDvd, {"25", "3"}, 25, 25, 3},
      {kSami, kMicroDvd, {"29,97"}, 25, 29.97, 0},
      {kMicroDvd, kMicroDvd, {"25", "23.976", "0.5"}, 25, 23.976, 0.5},
  };
  for (const auto& c : cases) {
    V args = {"in", "key", "out"};
    args.insert(args.end(), c.numbers.begin(), c.numbers.end());
    ConversionSettings s;
    s.inputFormat = c.in;
    s.outputFormat = c.out;
    EXPECT_TRUE(CommandLine(args).AssignNumbers(s).empty());
    EXPECT_EQ(s.inputFps, c.inputFps);
    EXPECT_EQ(s.outputFps, c.outputFps);
    EXPECT_EQ(s.offsetSeconds, c.offset);
  }
}

// The usage switches are exactly these four spellings. A one-letter key matches no format.
// ProgramTitle drops the folder and the extension, and both spellings of the name come out as
// "Tirelocmd". Control characters in a name are escaped as \x1B, \x07 and \n. WithFullStop appends
// a period only when the text does not already end in '!', '.' or ')'.
TEST(CommandLine, UsageSwitchKeysTitleAndFullStop) {
  for (const char* a : {"/?", "-?", "-h", "--help"}) EXPECT_TRUE(IsUsageSwitch(a)) << a;
  for (const char* a : {"?", "/??", "-", "/h", "in.srt"}) EXPECT_FALSE(IsUsageSwitch(a)) << a;
  EXPECT_EQ(FormatForKey("MD"), kMicroDvd);
  EXPECT_EQ(FormatForKey("sA"), kSami);
  EXPECT_EQ(FormatForKey("s"), std::nullopt);
  EXPECT_EQ(ProgramTitle("/usr/bin/TireloCmd"), "Tirelocmd");
  EXPECT_EQ(ProgramTitle("C:\\Programme\\TIRELOCMD.EXE"), "Tirelocmd");
  // A name can neither drive the terminal nor break the line of a message.
  EXPECT_EQ(ProgramTitle("/tmp/T\x1B]0;x\x07\nlo"), "T\\x1B]0;x\\x07\\nlo");
  EXPECT_EQ(WithFullStop("Datei x kann nicht erstellt werden"),
            "Datei x kann nicht erstellt werden.");
  EXPECT_EQ(WithFullStop("Tag fehlt!"), "Tag fehlt!");
  EXPECT_EQ(WithFullStop("Ende."), "Ende.");
  EXPECT_EQ(WithFullStop("(1)"), "(1)");
}

// The built program, as a user runs it: status, streams and the file it leaves.
TEST(TireloCmdProgram, RunsEndToEnd) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  std::string cmd = "cd '" + dir.path + "' && '" + VELMORA_TIRELOCMD +
                    "' in.srt sr out.srt 2.5 >stdout.txt 2>stderr.txt";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_EQ(ReadFile(dir.Path("out.srt")).substr(0, 32), "1\r\n00:00:03,500 --> 00:00:05,000");
  // The second run uses a missing source: exit status 2 and the message on standard error.
  cmd = "cd '" + dir.path + "' && '" + VELMORA_TIRELOCMD + "' nix.srt sr out2.srt 2>stderr.txt";
  rc = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 2);
  EXPECT_EQ(ReadFile(dir.Path("stderr.txt")), "Tirelocmd: Datei nix.srt existiert nicht.\n");
  // With no arguments, the usage goes to standard output, redirected here to usage.txt.
  cmd = "'" + std::string(VELMORA_TIRELOCMD) + "' > '" + dir.Path("usage.txt") + "'";
  EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  EXPECT_EQ(ReadFile(dir.Path("usage.txt")), kUsage);
}

// Writing to /dev/full fails, so both the usage switch and the bare run must turn the failed write
// into status 1 and report the system's error text.
TEST(TireloCmdProgram, OutputThatCannotBeWrittenIsAnError) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  // The test needs a writable /dev/full; without it the test is skipped rather than failed.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write into";
  for (const char* args : {"-?", ""}) {
    const std::string cmd =
        "cd '" + dir.path + "' && '" + VELMORA_TIRELOCMD + "' " + args + " >/dev/full 2>stderr.txt";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1) << args;
    EXPECT_EQ(ReadFile(dir.Path("stderr.txt")),
              "Tirelocmd: Schreibfehler: Auf dem Gerät ist kein Speicherplatz mehr verfügbar.\n")
        << args;
  }
}

// A run of the repair reading in a folder: its status, its report on standard error (not
// compared when empty) and what out.srt holds afterwards (empty: no file).
struct RepairRun {
  V args;
  int status;
  std::string err;
  std::string output;
};

// nothingOnOut is false only for the UTF-16 runs, whose standard output is not checked. Each run
// starts with out.srt deleted, so the exists check against an empty output is meaningful.
void CheckRepairRuns(const TempDir& dir, const std::vector<RepairRun>& runs, bool nothingOnOut) {
  for (const RepairRun& c : runs) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::filesystem::remove(dir.Path("out.srt"));
    CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
    if (nothingOnOut) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(std::filesystem::exists(dir.Path("out.srt")), !c.output.empty());
    if (!c.output.empty()) {
      EXPECT_EQ(ReadFile(dir.Path("out.srt")), c.output);
    }
  }
}

// Without --repair, the end field "04,5 " fails as the number "5 ". With --repair it is read as
// 00:00:04,005, the digits taken as the millisecond count. An unreadable time line drops its cue,
// and the run ends with status 1 although out.srt is written with the remaining cue. --repair
// counts as an option only as the first argument. In second place it is taken as the source name,
// the run fails, and its message is not compared.
TEST(TireloCmdRepair, LeadingOptionReadsWithRepairAndReports) {
  TempDir dir;
  // Cue 2's end field is short, cue 3's time line is garbage: one repaired, one skipped.
  dir.Write("short.srt",
            "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
            "2\r\n00:00:03,000 --> 00:00:04,5 \r\nB\r\n");
  dir.Write("bad.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\nxx --> yy\r\nC\r\n");
  const std::string kShortOut =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> "
      "00:00:04,005\r\nB\r\n\r\n";
  const std::vector<RepairRun> runs = {
      {{"short.srt", "sr", "out.srt"}, 1, "Tirelocmd: '5 ' ist kein gültiger Integerwert.\n", ""},
      {{"--repair", "short.srt", "sr", "out.srt"},
       0,
       "Tirelocmd: 'short.srt', Zeile 6: Zeitzeile '00:00:03,000 --> 00:00:04,5' gelesen als "
       "00:00:03,000 --> 00:00:04,005.\n",
       kShortOut},
      {{"--repair", "bad.srt", "sr", "out.srt"},
       1,
       "Tirelocmd: 'bad.srt', Zeile 6: Zeitzeile 'xx --> yy' nicht lesbar, Untertitel "
       "ausgelassen.\n",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"},
      // Anywhere but first it is an ordinary argument: here the source.
      {{"short.srt", "--repair", "sr", "out.srt"}, 1, "", ""},
  };
  CheckRepairRuns(dir, runs, true);
}

TEST(TireloCmdRepair, MicroDvdWithoutAnyRateIsReadAtTheFilmRate) {
  TempDir dir;
  dir.Write("plain.sub", "{24}{48}A\r\n{72}{96}B\r\n");
  // A frame-rate line that cannot be a rate is no cue either.
  dir.Write("zero.sub", "{1}{1}0\r\n{24}{48}A\r\n");
  const std::string kAtFilmRate = "1\r\n00:00:01,001 --> 00:00:02,002\r\nA\r\n\r\n";
  const std::vector<RepairRun> runs = {
      // The default reading keeps its message.
      {{"plain.sub", "sr", "out.srt"}, 1, "Tirelocmd: Gleitkommadivision durch Null.\n", ""},
      {{"--repair", "plain.sub", "sr", "out.srt"},
       0,
       "Tirelocmd: 'plain.sub', Zeile 1: keine Bildrate angegeben und keine in der Datei: 23.976 "
       "angenommen.\n",
       kAtFilmRate + "2\r\n00:00:03,003 --> 00:00:04,004\r\nB\r\n\r\n"},
      {{"--repair", "plain.sub", "sr", "out.srt", "25"},
       0,
       "",
       "1\r\n00:00:00,960 --> 00:00:01,920\r\nA\r\n\r\n"
       "2\r\n00:00:02,880 --> 00:00:03,840\r\nB\r\n\r\n"},
      {{"--repair", "zero.sub", "sr", "out.srt"},
       0,
       "Tirelocmd: 'zero.sub', Zeile 1: Bildrate '0' der Datei nicht verwendbar, Zeile "
       "ausgelassen.\n"
       "Tirelocmd: 'zero.sub', Zeile 2: keine Bildrate angegeben und keine in der Datei: 23.976 "
       "angenommen.\n",
       kAtFilmRate},
  };
  CheckRepairRuns(dir, runs, true);
}

// 596:31:23.648 is 1 ms past the limit. Read normally, the whole file fails. With --repair only
// cue B is dropped, while C, ending exactly at the limit, is kept. The MicroDVD target at 25 fps
// gives C frames 2147483.000*25 = 53687075 and 2147483.647*25 = 53687091.175, cut to 53687091. The
// status is 1 even though out.srt is written.
TEST(TireloCmd, WebVttTimesBeyondWhatEveryWriterHoldsAreRefused) {
  TempDir dir;
  dir.Write("long.vtt",
            "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\n\r\n"
            "596:31:23.647 --> 596:31:23.648\r\nB\r\n\r\n"
            "596:31:23.000 --> 596:31:23.647\r\nC\r\n");
  const std::vector<RepairRun> runs = {
      {{"long.vtt", "sr", "out.srt"},
       1,
       "Tirelocmd: Zeit '596:31:23.648' ist zu groß: jedes Format fasst höchstens "
       "596:31:23.647.\n",
       ""},
      {{"--repair", "long.vtt", "md", "out.srt", "25"},
       1,
       "Tirelocmd: 'long.vtt', Zeile 6: Zeit '596:31:23.648' ist zu groß: jedes Format fasst "
       "höchstens 596:31:23.647, Untertitel ausgelassen.\n",
       "{25}{50}A\r\n{53687075}{53687091}C\r\n"},
  };
  CheckRepairRuns(dir, runs, true);
}

// Options without a source, or followed by a usage switch, print the usage unchanged with status 0
// and no report.
TEST(TireloCmdRepair, OptionsAloneShowTheUsageUnchanged) {
  TempDir dir;
  for (const V& args : {V{"--repair"}, V{"--repair", "--class", "ENCC"}, V{"--repair", "/?"}}) {
    CmdResult r = RunCmdIn(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
  }
}

// A UTF-16 BE source is read after conversion to UTF-8, and the output is UTF-8 with its mark.
// Without --class the report shows ENCC read and the two KRCC paragraphs skipped. The class name
// matches regardless of case ("krcc"). A class the file lacks fails with status 1, and so does a
// text file of unknown format.
TEST(TireloCmdRepair, Utf16SamiWithClassesAndUnknownFormat) {
  TempDir dir;
  const std::string sami =
      "<SAMI><HEAD><STYLE>.ENCC {lang:en-US;} .KRCC {lang:ko-KR;}</STYLE></HEAD>\r\n<BODY>\r\n"
      "<SYNC Start=1000><P Class=ENCC>Hi \xC3\xA4\r\n<SYNC Start=1000><P Class=KRCC>Annyeong\r\n"
      "<SYNC Start=2000><P Class=ENCC>&nbsp;\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
      "</BODY></SAMI>\r\n";
  // The same text as UTF-16 BE with its mark (the text is ASCII apart from one "ä").
  std::string utf16 = "\xFE\xFF";
  // Each byte is preceded by a zero byte, except the UTF-8 pair C3 A4, which becomes the single
  // code unit 00 E4.
  for (size_t i = 0; i < sami.size(); ++i) {
    if (sami.compare(i, 2, "\xC3\xA4") == 0) {
      utf16 += std::string("\0\xE4", 2);
      // Skips the second byte of the pair already written as one code unit.
      ++i;
    } else {
      utf16 += '\0';
      utf16 += sami[i];
    }
  }
  dir.Write("in.smi", utf16);
  dir.Write("notes.txt", "Nothing\r\ntimed here\r\n");
  const std::vector<RepairRun> runs = {
      {{"--repair", "in.smi", "sr", "out.srt"},
       0,
       "Tirelocmd: 'in.smi', Zeile 1: UTF-16 BE mit Byte-Order-Mark als UTF-8 gelesen, die "
       "Ausgabe ist UTF-8.\n"
       "Tirelocmd: 'in.smi', Zeile 4: 2 Absätze der Klasse KRCC nicht gelesen, gelesen ist die "
       "Klasse ENCC.\n",
       "\xEF\xBB\xBF"
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi \xC3\xA4\r\n\r\n"},
      {{"--repair", "--class", "krcc", "in.smi", "sr", "out.srt"},
       0,
       "",
       "\xEF\xBB\xBF"
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nAnnyeong\r\n\r\n"},
      {{"--repair", "--class", "FRCC", "in.smi", "sr", "out.srt"},
       1,
       "Tirelocmd: Die Klasse FRCC kommt in der Datei in.smi nicht vor.\n",
       ""},
      {{"--repair", "notes.txt", "sr", "out.srt"},
       1,
       // The message names every format of the table.
       "Tirelocmd: " + UnknownFormatMessage("notes.txt") + ".\n",
       ""},
  };
  // Standard output is not checked for these runs.
  CheckRepairRuns(dir, runs, false);
}

}  // namespace
}  // namespace velmora
