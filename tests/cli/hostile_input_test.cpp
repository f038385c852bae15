// Inputs and targets meant to break the console program: each must end with the reported
// message or the converted file, never with a crash, a hang or a half-written target.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/tirelocmd.h"
#include "tests/cli/console.h"
#include "tests/support.h"

namespace velmora {
namespace {

using testing::CmdResult;
using testing::RunCmdIn;
using V = std::vector<std::string>;

// Writes head, then `count` copies of piece, then tail, without holding it all in memory.
void WriteRepeated(const std::string& path, const std::string& head, const std::string& piece,
                   size_t count, const std::string& tail) {
  std::ofstream f(path, std::ios::binary);
  f << head;
  std::string block;
  for (size_t i = 0; i < 4096; ++i) block += piece;
  for (; count >= 4096; count -= 4096) f.write(block.data(), std::streamsize(block.size()));
  for (; count > 0; --count) f << piece;
  f << tail;
}

TEST(HostileInput, LineOf200MegabytesConvertsWhole) {
  TempDir dir;
  constexpr size_t kSize = 200u << 20;
  WriteRepeated(dir.Path("long.sub"), "{10}{20}", "x", kSize, "|end");
  CmdResult r = RunCmdIn(dir, {"long.sub", "sr", "out.srt", "25"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::filesystem::remove(dir.Path("long.sub"));
  const std::string out = ReadFile(dir.Path("out.srt"));
  const std::string head = "1\r\n00:00:00,400 --> 00:00:00,800\r\n";
  ASSERT_EQ(out.size(), head.size() + kSize + 2 + 3 + 4);
  EXPECT_EQ(out.substr(0, head.size() + 3), head + "xxx");
  EXPECT_EQ(out.substr(out.size() - 10), "x\r\nend\r\n\r\n");
  EXPECT_EQ(dir.Entries(), V{"out.srt"});
}

TEST(HostileInput, TenMillionEmptyLines) {
  constexpr size_t kLines = 10'000'000;
  const std::string cue = "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n";
  struct Case {
    std::string head;
    int status;
    std::string err;
    std::string output;  // of the SubRip target, when the conversion succeeds
  } cases[] = {
      // Nothing but empty lines: no rule recognises them, and the second line is no time line.
      {"", 1,
       "Tirelocmd: '' ist kein gültiger Integerwert (Zeile 2); das Format der Datei in.srt ist "
       "nicht erkannt.\n",
       ""},
      // One cue, then the empty lines end it.
      {cue, 0, "", cue + "\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteRepeated(dir.Path("in.srt"), c.head, "\n", kLines, "");
    CmdResult r = RunCmdIn(dir, {"in.srt", "sr", "out.srt"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(ReadFile(dir.Path("out.srt")), c.output);
      EXPECT_EQ(dir.Entries(), (V{"in.srt", "out.srt"}));
    } else {
      EXPECT_EQ(dir.Entries(), V{"in.srt"});
    }
  }
}

TEST(HostileInput, MalformedBytesAndNumbers) {
  using namespace std::string_literals;
  struct Case {
    std::string name;
    std::string input;
    V args;
    int status;
    std::string err;
    std::string output;
  } cases[] = {
      // NUL and 0xFF in the text pass through byte for byte.
      {"nul.srt",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\0B\xFF\r\n"s,
       {"sr"},
       0,
       "",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\0B\xFF\r\n\r\n"s},
      // ... and in a time field they fail the number conversion with the field quoted, the
      // NUL escaped so that the message stays text.
      {"nultime.srt",
       "1\r\n\0\xFF:00:01,000 --> 00:00:02,000\r\nA\r\n"s,
       {"sr"},
       1,
       "Tirelocmd: '\\x00\xC3\xBF' ist kein gültiger Integerwert.\n"s,
       ""},
      // A SAMI time of twenty digits fits no integer.
      {"long.smi",
       "<SAMI>\r\n<BODY>\r\n<SYNC Start=12345678901234567890><P>A\r\n"
       "<SYNC Start=2000><P><br>\r\n</BODY>\r\n</SAMI>\r\n",
       {"sr"},
       1,
       "Tirelocmd: '12345678901234567890' ist kein gültiger Integerwert.\n",
       ""},
      // A frame number of ten digits converts frame to frame...
      {"frames.sub",
       "{9999999999}{9999999999}A|B\r\n",
       {"md", "out", "25", "25"},
       0,
       "",
       "{9999999999}{9999999999}A|B\r\n"},
      // ... but its milliseconds leave the range of a SubRip time.
      {"frames2.sub",
       "{9999999999}{9999999999}A|B\r\n",
       {"sr", "out", "25"},
       1,
       "Tirelocmd: '399999999960' ist kein gültiger Integerwert.\n",
       ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write(c.name, c.input);
    V args = {c.name, c.args[0], "out"};
    args.insert(args.end(), c.args.begin() + std::min<size_t>(2, c.args.size()), c.args.end());
    CmdResult r = RunCmdIn(dir, args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(ReadFile(dir.Path("out")), c.output) << c.name;
      EXPECT_EQ(dir.Entries(), (V{c.name, "out"}));
    } else {
      EXPECT_EQ(dir.Entries(), V{c.name}) << c.name;
    }
  }
}

TEST(HostileInput, ReadOnlyTargetIsKept) {
  // Permission bits do not stop root from writing.
  AsUnprivilegedUser([] {
    TempDir dir;
    dir.Write("in.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
    dir.Write("out.srt", "protected");
    std::filesystem::permissions(dir.Path("out.srt"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory(dir.Path("locked"));
    std::filesystem::permissions(dir.Path("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    for (std::string target : {"out.srt", "locked/out.srt"}) {
      CmdResult r = RunCmdIn(dir, {"in.srt", "sr", target});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Tirelocmd: Datei " + target + " kann nicht erstellt werden.\n");
    }
    EXPECT_EQ(ReadFile(dir.Path("out.srt")), "protected");
    EXPECT_EQ(dir.Entries(), (V{"in.srt", "locked", "out.srt"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("locked")));
  });
}

// The built program in a shell, as a script runs it; returns the exit status.
int Shell(const TempDir& dir, const std::string& line) {
  const std::string cmd = "cd '" + dir.path + "' && " + line;
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

const std::string kCue = "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n";
const std::string kCueLater = "1\r\n00:00:02,000 --> 00:00:03,000\r\nA\r\n\r\n";

TEST(HostileInput, PipesInAndOut) {
  TempDir dir;
  dir.Write("in.srt", kCue);
  const std::string cmd = "'" + std::string(VELMORA_TIRELOCMD) + "'";
  // A pipe as source and as target, through the names every shell user knows.
  EXPECT_EQ(Shell(dir, "cat in.srt | " + cmd + " /dev/stdin sr /dev/stdout 1 | cat > out.srt"), 0);
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kCueLater);
  // A FIFO as source.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(dir.Path("fifo"), std::ios::binary) << kCue; });
  CmdResult r = RunCmdIn(dir, {"fifo", "sr", "fifo.srt", "1"});
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.Path("fifo.srt")), kCueLater);
  // A folder is no source.
  std::filesystem::create_directory(dir.Path("folder"));
  r = RunCmdIn(dir, {"folder", "sr", "x.srt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Tirelocmd: Datei folder kann nicht geöffnet werden.\n");
}

TEST(HostileInput, FileSizeLimitIsReported) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 2000; ++i) big += kCue + "\r\n";
  dir.Write("in.srt", big);
  dir.Write("out.srt", "old");
  const std::string cmd = "'" + std::string(VELMORA_TIRELOCMD) + "'";
  EXPECT_EQ(Shell(dir, "ulimit -f 8; " + cmd + " in.srt sr out.srt 2>err.txt"), 1);
  EXPECT_EQ(ReadFile(dir.Path("err.txt")),
            "Tirelocmd: Datei out.srt kann nicht erstellt werden.\n");
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "old");
  EXPECT_EQ(dir.Entries(), (V{"err.txt", "in.srt", "out.srt"}));
}

TEST(HostileInput, QuotedInputCannotDriveTheTerminal) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    V args;
    int status;
    std::string err;
  } cases[] = {
      {"",
       {"a\x1B[2J\nb.srt", "sr", "out"},
       2,
       "Tirelocmd: Datei a\\x1B[2J\\nb.srt existiert nicht.\n"},
      {"<SAMI><BODY>\r\n<SYNC Start=1\x1B]0;owned\x07><P>A\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: '1\\x1B]0;owned\\x07' ist kein gültiger Integerwert.\n"},
      {"<SAMI><BODY>\r\n<SYNC Start=" + std::string(500, '9') + "><P>A\r\n",
       {"in", "sr", "out"},
       1,
       "Tirelocmd: '" + std::string(79, '9') + "…' ist kein gültiger Integerwert.\n"},
      {kCue,
       {"in", "sr", "out", "1\x1B[A"},
       0,
       "Tirelocmd: Warnung: Argument 4 '1\\x1B[A' ist keine gültige Zahl, es gilt 0.\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (!c.input.empty()) dir.Write("in", c.input);
    CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(HostileInput, InputWithoutAnyCueIsConvertedButReported) {
  TempDir dir;
  // Paragraphs with a class are skipped by design: nothing is left.
  dir.Write("classes.smi",
            "<SAMI><BODY>\r\n<SYNC Start=1000><P Class=ENUSCC>A\r\n"
            "<SYNC Start=2000><P Class=ENUSCC>&nbsp;\r\n</BODY></SAMI>\r\n");
  CmdResult r = RunCmdIn(dir, {"classes.smi", "sr", "out.srt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Tirelocmd: Warnung: classes.smi enthält keine Untertitel.\n");
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "");
  EXPECT_EQ(dir.Entries(), (V{"classes.smi", "out.srt"}));
}

}  // namespace
}  // namespace velmora
