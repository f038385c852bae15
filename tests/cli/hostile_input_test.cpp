// Inputs and targets meant to break the console program: each must end with the reported
// message or the converted file, never with a crash, a hang or a half-written target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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
      // Nothing but empty lines: the second line is no time line.
      {"", 1, "Tirelocmd: '' ist kein gültiger Integerwert.\n", ""},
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
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root: permission bits do not stop root from writing";
  }
  TempDir dir;
  dir.Write("in.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
  dir.Write("out.srt", "protected");
  std::filesystem::permissions(dir.Path("out.srt"), std::filesystem::perms::owner_read);
  std::filesystem::create_directory(dir.Path("locked"));
  std::filesystem::permissions(
      dir.Path("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  for (std::string target : {"out.srt", "locked/out.srt"}) {
    CmdResult r = RunCmdIn(dir, {"in.srt", "sr", target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Tirelocmd: Datei " + target + " kann nicht erstellt werden.\n");
  }
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "protected");
  EXPECT_EQ(dir.Entries(), (V{"in.srt", "locked", "out.srt"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("locked")));
}

}  // namespace
}  // namespace velmora
