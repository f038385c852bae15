/*
 * Tests LineBuffer and the text helpers. LineBuffer is the line store behind the readers: it
 * splits appended text, loads files with line-end detection and byte order mark handling, edits
 * lines in place, and saves with CRLF. The helpers cover case-insensitive replacing, searching,
 * trimming, Windows-1252 and UTF-8 conversion, and quoting text for messages. Failures are
 * compared by their message through FailureOf. File tests work inside a TempDir.
 */
#include "core/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/failure.h"
#include "core/linebuffer.h"
#include "tests/support.h"

namespace velmora {
namespace {

// Get returns a string_view, so each line is copied out into a vector that outlives later edits.
std::vector<std::string> Lines(const LineBuffer& b) {
  std::vector<std::string> v;
  for (size_t i = 0; i < b.Count(); ++i) v.emplace_back(b.Get(i));
  return v;
}

using V = std::vector<std::string>;

// Reading past the end gives an empty line instead of a failure, even far beyond Count.
TEST(LineBuffer, IndexPastTheEndReadsEmpty) {
  LineBuffer b;
  EXPECT_EQ(b.Get(0), "");
  b.AppendLine("a");
  EXPECT_EQ(b.Get(1), "");
  EXPECT_EQ(b.Get(1000000), "");
}

// Append splits only at CRLF, and a lone LF or CR stays inside the line. Text ending in CRLF
// yields a final empty line, and empty text still adds one empty line.
TEST(LineBuffer, AppendSplitsAtCrLfOnly) {
  struct Case {
    std::string text;
    V lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n", {"a", ""}},
      {"\r\n\r\n", {"", "", ""}},
      {"a\nb\rc", {"a\nb\rc"}},
  };
  for (const auto& c : cases) {
    LineBuffer b;
    b.Append(c.text);
    EXPECT_EQ(Lines(b), c.lines) << testing::PrintToString(c.text);
  }
}

// Unlike Append, SetText does not turn a trailing CRLF into a last empty line, and empty text
// gives no lines at all. Text() puts CRLF after every line.
TEST(LineBuffer, SetTextAndWholeText) {
  LineBuffer b;
  b.SetText("a\r\nb\r\n");
  EXPECT_EQ(Lines(b), (V{"a", "b"}));
  EXPECT_EQ(b.Text(), "a\r\nb\r\n");
  b.SetText("a\r\n\r\n");
  EXPECT_EQ(Lines(b), (V{"a", ""}));
  b.SetText("");
  EXPECT_EQ(b.Count(), 0u);
  EXPECT_EQ(b.Text(), "");
}

TEST(LineBuffer, DeleteAndReplaceKeepTheOtherLines) {
  LineBuffer b;
  b.SetText("0\r\n1\r\n2\r\n3\r\n4");
  b.DeleteFirst(2);
  EXPECT_EQ(Lines(b), (V{"2", "3", "4"}));
  b.Delete(1);
  EXPECT_EQ(Lines(b), (V{"2", "4"}));
  b.ReplaceLine(0, b.Get(0).substr(1));
  b.ReplaceLine(1, "x");
  EXPECT_EQ(Lines(b), (V{"", "x"}));
  LineBuffer copy = b;
  b.Clear();
  EXPECT_EQ(Lines(copy), (V{"", "x"}));
}

// After the move the source is empty, and the moved buffer keeps the earlier DeleteFirst. SetText
// given a view into the buffer's own line must still read it correctly.
TEST(LineBuffer, MovedFromBufferIsEmptyAndSelfViewsAreSafe) {
  LineBuffer a;
  a.SetText("x\r\ny\r\nz");
  a.DeleteFirst(1);
  LineBuffer b = std::move(a);
  EXPECT_EQ(a.Count(), 0u);  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(Lines(b), (V{"y", "z"}));
  b.SetText(b.Get(1));
  EXPECT_EQ(Lines(b), (V{"z"}));
}

// A view taken before 100000 appends still reads "first", so appending never moves the bytes of
// lines already stored.
TEST(LineBuffer, ViewsSurviveLaterAppends) {
  LineBuffer b;
  b.AppendLine("first");
  std::string_view first = b.Get(0);
  for (int i = 0; i < 100000; ++i) b.AppendLine("a fairly long line of subtitle text");
  EXPECT_EQ(first, "first");
}

// Loading splits at CRLF, a lone LF or a lone CR. A final line end adds no empty line, and
// "a\r\r\nb" gives a, empty, b. A leading UTF-8 byte order mark is removed and reported by
// HadByteOrderMark. NUL and other bytes are kept as they are.
TEST(LineBuffer, LoadSplitsAtEveryLineEndAndStripsTheMark) {
  struct Case {
    std::string bytes;
    V lines;
    bool bom;
  } cases[] = {
      {"", {}, false},
      {"a\r\nb\r\n", {"a", "b"}, false},
      {"a\nb", {"a", "b"}, false},
      {"a\rb\r", {"a", "b"}, false},
      {"a\r\r\nb", {"a", "", "b"}, false},
      {"a\n\nb\n", {"a", "", "b"}, false},
      {"\xEF\xBB\xBF"
       "1\r\n",
       {"1"},
       true},
      {"\xEF\xBB\xBF", {}, true},
      {std::string("x\0y\xFF", 4), {std::string("x\0y\xFF", 4)}, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.Write("in.txt", c.bytes);
    LineBuffer b;
    b.LoadFromFile(path);
    EXPECT_EQ(Lines(b), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(b.HadByteOrderMark(), c.bom);
  }
}

// A missing file and a directory both fail with the same open message, which carries the path.
TEST(LineBuffer, LoadFailsWithTheUsersMessage) {
  TempDir dir;
  LineBuffer b;
  for (const std::string& path : {dir.Path("missing.srt"), dir.path}) {
    EXPECT_EQ(FailureOf([&] { b.LoadFromFile(path); }),
              "Datei " + path + " kann nicht geöffnet werden")
        << path;
  }
}

// Every mix of CR, LF and text loads to the lines a plain splitter finds, also after the
// edits a reader makes and after an edit that turns the loaded file's index into the general
// one.
TEST(LineBuffer, LoadedLinesMatchAPlainSplitterAfterEveryEdit) {
  // The reference splitter skips a CR that is followed by LF, so the LF ends the line. It adds the
  // last line only when it is nonempty, which matches a final line end adding nothing.
  auto split = [](const std::string& t) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;  // the LF ends it
      if (t[i] == '\n' || t[i] == '\r') {
        lines.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(t[i]);
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
  };
  const char alphabet[] = {'a', 'b', '\r', '\n'};
  // A fixed-seed linear congruential generator keeps every round reproducible. Its higher bits
  // pick one of the four characters, and the length cycles from 0 to 22.
  unsigned seed = 7;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = round % 23;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      text.push_back(alphabet[(seed >> 16) % 4]);
    }
    std::vector<std::string> want = split(text);
    LineBuffer b;
    b.LoadFromBytes(text);
    ASSERT_EQ(Lines(b), want) << testing::PrintToString(text);
    // The edits below need at least two lines.
    if (want.size() < 2) continue;
    // What the SAMI reader does: drop the head, cut the new first line's front.
    b.DeleteFirst(1);
    want.erase(want.begin());
    b.ReplaceLine(0, b[0].substr(b[0].size() / 2));
    want[0] = want[0].substr(want[0].size() / 2);
    ASSERT_EQ(Lines(b), want) << testing::PrintToString(text);
    // TextSize must agree with the length of the joined text after the edits.
    ASSERT_EQ(b.Text().size(), b.TextSize());
    // Anything else expands the index; the lines stay what they were.
    if (want.size() > 1) {
      b.Delete(1);
      want.erase(want.begin() + 1);
    }
    b.Append("z");
    want.push_back("z");
    ASSERT_EQ(Lines(b), want) << testing::PrintToString(text);
  }
}

TEST(LineBuffer, LoadReadsPipesAndFifosToTheirEnd) {
  TempDir dir;
  // More than a pipe holds at once, so the reader must keep going until the writer closes.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
  // The FIFO is read by LoadFromFile while a second thread writes into it. The writer only
  // finishes when the loader keeps reading until end of file.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream f(dir.Path("fifo"), std::ios::binary);
    f << text;
  });
  LineBuffer b;
  b.LoadFromFile(dir.Path("fifo"));
  writer.join();
  EXPECT_EQ(b.Text(), text);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread piper([&] {
    EXPECT_EQ(::write(fds[1], "a\nb", 3), 3);
    ::close(fds[1]);
  });
  // The pipe's read end is opened through its /proc/self/fd path, and a lone LF must still split
  // the two lines.
  b.LoadFromFile("/proc/self/fd/" + std::to_string(fds[0]));
  piper.join();
  ::close(fds[0]);
  EXPECT_EQ(Lines(b), (std::vector<std::string>{"a", "b"}));
}

TEST(LineBuffer, EndlessDeviceFailsInsteadOfFillingTheMemory) {
  // Creating a device node needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempDir dir;
  // The zero device, made in our own folder.
  ASSERT_EQ(::mknod(dir.Path("zero").c_str(), S_IFCHR | 0444, makedev(1, 5)), 0);
  LineBuffer b;
  b.Append("kept");
  // The endless device fails with the open message, and the buffer still holds its earlier line,
  // so a failed load leaves the content as it was.
  EXPECT_EQ(FailureOf([&] { b.LoadFromFile(dir.Path("zero")); }),
            "Datei " + dir.Path("zero") + " kann nicht geöffnet werden");
  EXPECT_EQ(Lines(b), std::vector<std::string>{"kept"});
}

// Each line, the last included, is followed by CRLF. Passing true puts the UTF-8 byte order mark
// first, and an empty buffer writes an empty file.
TEST(LineBuffer, SaveWritesCrLfAndOptionalMark) {
  TempDir dir;
  LineBuffer b;
  b.SetText("a\r\n\r\nb");
  b.SaveToFile(dir.Path("out.txt"));
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "a\r\n\r\nb\r\n");
  b.SaveToFile(dir.Path("out.txt"), true);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")),
            "\xEF\xBB\xBF"
            "a\r\n\r\nb\r\n");
  LineBuffer empty;
  empty.SaveToFile(dir.Path("empty.txt"));
  EXPECT_EQ(ReadFile(dir.Path("empty.txt")), "");
}

// The targets are a directory, a path in a missing folder, and an empty path, which gets its own
// message. Afterwards only the folder exists, so a failed save leaves no stray file.
TEST(LineBuffer, FailedSaveLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  LineBuffer b;
  b.SetText("new");
  std::filesystem::create_directory(dir.Path("folder"));
  for (const std::string& target : {dir.Path("folder"), dir.Path("nope/out.srt"), std::string()}) {
    EXPECT_EQ(FailureOf([&] { b.SaveToFile(target); }),
              target.empty() ? "Keine Zieldatei angegeben"
                             : "Datei " + target + " kann nicht erstellt werden")
        << target;
  }
  EXPECT_EQ(dir.Entries(), (V{"folder"}));
}

// The link stays a link, and the file it points to gets the new content.
TEST(LineBuffer, SaveReplacesTheFileBehindASymlink) {
  TempDir dir;
  dir.Write("real.srt", "old");
  std::filesystem::create_symlink("real.srt", dir.Path("link.srt"));
  LineBuffer b;
  b.SetText("new");
  b.SaveToFile(dir.Path("link.srt"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.srt")));
  EXPECT_EQ(ReadFile(dir.Path("real.srt")), "new\r\n");
}

// The pattern is matched with ASCII case folding, scanning left to right. Scanning goes on after
// each inserted replacement, so "a" to "aa" on "aaa" gives six letters, not an endless loop.
TEST(ReplaceAllText, ReplacesLeftToRightIgnoringAsciiCase) {
  struct Case {
    std::string s, pattern, replacement, expected;
  } cases[] = {
      {"a[br]b", "[br]", "<br>", "a<br>b"},
      {"[BR]a[Br]", "[br]", "<br>", "<br>a<br>"},
      {"<br>", "<br>", "|", "|"},
      {"a<br><BR>b", "<br>", "\r\n", "a\r\n\r\nb"},
      {"||", "|", "<br>", "<br><br>"},
      {"no match", "<br>", "|", "no match"},
      // The inserted text is never looked at again.
      {"aaa", "a", "aa", "aaaaaa"},
      // Only ASCII letters fold: Ä and ä differ.
      {"\xC3\x84x\xC3\xA4", "\xC3\xA4", "!", "\xC3\x84x!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllText(c.s, c.pattern, c.replacement), c.expected) << c.s;
  }
}

// Going by these cases, from is the number of leading characters skipped and the result is a
// 1-based position, or 0 when there is no match. For example "=" in "<SYNC Start=100>" sits at
// index 11 and is reported as 12. From 1 on "=ab" skips the only "=" and gives 0. Matching ignores
// case, so "<p>" finds "<P>".
TEST(FindTextFrom, SearchesAfterFrom) {
  const std::string line = "<SYNC Start=100><P>ab";
  EXPECT_EQ(FindTextFrom(line, "=", 1), 12);
  EXPECT_EQ(FindTextFrom(line, ">", 12), 16);
  EXPECT_EQ(FindTextFrom(line, "<p>", 1), 17);
  EXPECT_EQ(FindTextFrom(line.substr(0, 16), ">", 12), 16);
  EXPECT_EQ(FindTextFrom("=ab", "=", 1), 0);
  EXPECT_EQ(FindTextFrom("=ab", "=", 0), 1);
  EXPECT_EQ(FindTextFrom("ab", "abc", 0), 0);
  EXPECT_EQ(FindTextFrom("ab", "b", 5), 0);
}

TEST(Trim, RemovesControlCodesAndBlanksOnly) {
  // Bytes up to blank are removed from both ends, while byte 0xA0 counts as text and stays.
  EXPECT_EQ(Trim(" \t\x01 a b \r\x1f"), "a b");
  EXPECT_EQ(Trim("\xA0"
                 "a"
                 "\xA0"),
            "\xA0"
            "a"
            "\xA0");
  EXPECT_EQ(Trim("   "), "");
}

TEST(ToUtf8ForDisplay, KeepsUtf8AndDecodesWindows1252) {
  // Text that is already valid UTF-8 comes back unchanged, and any other text is decoded byte by
  // byte as Windows-1252.
  EXPECT_EQ(ToUtf8ForDisplay("gr\xC3\xBC\xC3\x9F"), "gr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(ToUtf8ForDisplay("gr\xFC\xDF \x80 \x92"),
            "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xE2\x80\x99");
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
}

// A character with a Windows-1252 byte becomes that byte. The unassigned positions pass through as
// their own code points, and anything else becomes one "?". Every high byte survives a trip to
// UTF-8 and back.
TEST(Utf8ToWindows1252, EncodesWhatFitsAndMarksTheRest) {
  const struct {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"plain\r\n", "plain\r\n"},
      {"Gr\u00FC\u00DFe \u00A0\u00FF",
       "Gr\xFC\xDF"
       "e \xA0\xFF"},
      {"\u20AC \u2019 \u0178 \u017E", "\x80 \x92 \x9F \x9E"},
      {"\u0081\u009D", "\x81\x9D"},  // the unassigned positions come back as they went
      {"\u0101 \u4E2D \U0001F600 \u0080", "? ? ? ?"},  // one "?" per character
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.cp1252) << c.utf8;
  // Every byte survives the way to the display and back.
  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToWindows1252(ToUtf8ForDisplay(all)), all);
}

// Control characters become \xNN or \n, \r and \t escapes. Text longer than 80 characters, counted
// in characters not bytes, keeps 79 and adds an ellipsis. An escape is never split: 5000 NULs give
// 19 four-character escapes, 76 characters, because a twentieth would pass 79.
TEST(QuoteForMessage, EscapesControlsAndCutsLongText) {
  const std::string a79(79, 'a');
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain.srt", "plain.srt"},
      {"gr\xFC\xDF", "gr\xC3\xBC\xC3\x9F"},  // Windows-1252 decoded
      {std::string("a\x1B[2J\0\x7F", 7), "a\\x1B[2J\\x00\\x7F"},
      {"two\nlines\r\tend", "two\\nlines\\r\\tend"},
      {"\xC2\x9B"
       "31m",
       "\\x9B31m"},                     // the one-byte terminal control sequence
      {"a\xE2\x80\xA8z", "a\\u2028z"},  // a Unicode line break
      {std::string(80, 'x'), std::string(80, 'x')},
      {std::string(81, 'x'), std::string(79, 'x') + "…"},
      {a79 + "\xC3\xBC", a79 + "\xC3\xBC"},  // 80 characters, 81 bytes: not cut
      {std::string(78, 'a') + "\n", std::string(78, 'a') + "\\n"},
      {std::string(78, 'a') + "\nb", std::string(78, 'a') + "…"},  // no half escapes
      {std::string(5000, '\0'),
       [] {
         std::string s;
         for (int i = 0; i < 19; ++i) s += "\\x00";
         return s + "…";
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteForMessage(c.in), c.out) << c.in;
  // A long UTF-8 text keeps its characters whole at the cut, wherever the bytes fall.
  std::string umlauts = "x";
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xBC";
  const std::string quoted = QuoteForMessage(umlauts);
  EXPECT_TRUE(IsValidUtf8(quoted));
  EXPECT_EQ(quoted.substr(0, 5), "x\xC3\xBC\xC3\xBC");
}

}  // namespace
}  // namespace velmora
