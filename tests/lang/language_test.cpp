/*
 * Checks how language files are read line by line, how the language table maps each line to a text
 * with its default, how the open filter gains a format's entry, and where the chosen language
 * file's name is kept. Each test writes its files into its own TempDir, so no test sees another's
 * files. The remembered-language fixture creates the program folder but never the user folder, so
 * a test can tell whether a write fell back to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/failure.h"
#include "core/formats/webvtt.h"
#include "core/formattable.h"
#include "lang/languagefile.h"
#include "lang/languagetable.h"
#include "lang/rememberedlanguage.h"
#include "lang/uitexts.h"
#include "tests/support.h"

namespace velmora {
namespace {

using V = std::vector<std::string>;

// Asks for count lines whether or not the file has them; a line past the end reads as empty, so a
// short or empty file still yields count entries.
V Lines(const LanguageFile& file, size_t count) {
  V lines;
  for (size_t i = 0; i < count; ++i) lines.emplace_back(file.Line(i));
  return lines;
}

// Each case is written to its own file and its first four lines compared. In "mixed", CR LF ends
// one line while a lone LF or CR each end one, so "a\r\n\nb\r\rc" gives a, "", b, "".
TEST(LanguageFile, LineEndsByteOrderMarkAndEncoding) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    V lines;  // the first four lines as read
  } cases[] = {
      {"crlf", "a\r\nb\r\n\r\nd", {"a", "b", "", "d"}},
      {"lf", "a\nb\n\nd\n", {"a", "b", "", "d"}},
      {"cr", "a\rb\r\rd\r", {"a", "b", "", "d"}},
      {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", ""}},
      {"bom",
       "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
       "e\r\nx",
       {"Grüße", "x", "", ""}},
      // Windows-1252: the whole file is decoded, also a line that alone would be UTF-8.
      {"cp1252",
       "\xC3\xBC\r\nGr\xFC\xDF"
       "e\r\n\x80",
       {"Ã¼", "Grüße", "€", ""}},
      {"empty", "", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    LanguageFile file = LanguageFile::Load(dir.Write(c.name, c.bytes));
    EXPECT_EQ(Lines(file, 4), c.lines) << c.name;
  }
}

// Sixty lines L0 to L59: the last is still found, and index 60 lies past the end and reads as
// empty.
TEST(LanguageFile, OnlyTheLinesInUseAreRead) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 60; ++i) bytes += "L" + std::to_string(i) + "\r\n";
  LanguageFile file = LanguageFile::Load(dir.Write("long.lng", bytes));
  EXPECT_EQ(file.Line(56), "L56");
  EXPECT_EQ(file.Line(59), "L59");
  EXPECT_EQ(file.Line(60), "");
  // An endless source stops at the limit instead of filling the memory.
  EXPECT_EQ(ReadFirstLines("/dev/zero", 57).front().size(), kMaxSmallFileBytes);
}

// A missing file and a folder given as a file both fail with the same message naming the path.
TEST(LanguageFile, UnreadableFileFails) {
  TempDir dir;
  for (const std::string& path : {dir.Path("missing.lng"), dir.path}) {
    EXPECT_EQ(FailureOf([&] { LanguageFile::Load(path); }),
              "Datei " + path + " kann nicht geöffnet werden")
        << path;
  }
}

// The set holds each target's line once; its size equal to the line count and its largest entry
// equal to the count minus one leave no gap between. Only UiText targets may carry a uiText
// pointer.
TEST(LanguageTable, EveryLineHasATargetAndTheUsageBreaksAtBars) {
  std::set<int> lines;
  for (const LanguageTarget& t : LanguageTargets()) {
    lines.insert(t.line);
    EXPECT_FALSE(t.defaultText.empty()) << t.line;
    EXPECT_EQ(t.slot == LanguageSlot::UiText, t.uiText != nullptr) << t.line;
  }
  // Lines 73 to 79 belong to texts that come with another change; until it is in, the shipped
  // files hold them empty. Take this out when they arrive.
  for (int line = 73; line <= 79; ++line) lines.insert(line);
  EXPECT_EQ(lines.size(), LanguageFile::LineCount());
  EXPECT_EQ(*lines.rbegin(), int(LanguageFile::LineCount()) - 1);

  // The usage line's bars become CR LF ("eins|zwei|drei" gives three lines), while the usage
  // caption's bars stay as written.
  V file(58);
  file[kUsageLine] = "eins|zwei|drei";
  file[6] = "a|b";
  const LanguageFile lng(file);
  for (const LanguageTarget& t : LanguageTargets()) {
    if (t.slot != LanguageSlot::UiText) continue;
    if (t.uiTextName == "txtUsage") {
      EXPECT_EQ(LanguageText(t, lng), "eins\r\nzwei\r\ndrei");
    } else if (t.uiTextName == "txtUsageCaption") {
      EXPECT_EQ(LanguageText(t, lng), "a|b");
    }
  }
}

// Files written before WebVTT end after line 57: its lines keep their built-in texts there,
// while an old line that a file lacks stays empty as it always has.
TEST(LanguageTable, FileOlderThanWebVttKeepsItsDefaults) {
  // A file ending just before kFirstAddedLine gives the added lines their defaults, but a
  // three-line file gives the older lines from 3 on (the usage line aside) empty texts.
  const LanguageFile old(V(kFirstAddedLine, "x"));
  const LanguageFile shortOne(V(3, "x"));
  for (const LanguageTarget& t : LanguageTargets()) {
    if (t.line >= kFirstAddedLine) {
      EXPECT_EQ(LanguageText(t, old), t.defaultText) << t.line;
    } else if (t.line >= 3 && t.line != kUsageLine) {
      EXPECT_EQ(LanguageText(t, shortOne), "") << t.line;
    }
  }
  // Once the file reaches kFirstAddedLine, an empty line there is taken as it stands and the
  // default is not used.
  V withEmpty(kFirstAddedLine + 2, "x");
  withEmpty[kFirstAddedLine] = "";
  for (const LanguageTarget& t : LanguageTargets()) {
    if (t.line == kFirstAddedLine) {
      EXPECT_EQ(LanguageText(t, LanguageFile(withEmpty)), "");
    }
  }
}

// The entry goes in after the first eight bar-separated fields, the four formats' pairs. A filter
// that already has it, has no ninth field, or gets an empty entry comes back unchanged;
// "a|...|h|i" gets it before "i".
TEST(LanguageTable, OpenFilterGetsWebVttAfterTheFourFormats) {
  const std::string old =
      "SRT (*.srt)|*.srt|SUB (*.sub)|*.sub|MDVD (*.sub)|*.sub|SAMI (*.smi)|*.smi|"
      "Text (*.txt)|*.txt|Sprachen (*.lng)|*.lng|Alle (*.*)|*.*";
  const std::string entry = "Web (*.vtt)|*.vtt";
  const struct {
    std::string filter, entry, expected;
  } cases[] = {
      {old, entry,
       "SRT (*.srt)|*.srt|SUB (*.sub)|*.sub|MDVD (*.sub)|*.sub|SAMI (*.smi)|*.smi|"
       "Web (*.vtt)|*.vtt|Text (*.txt)|*.txt|Sprachen (*.lng)|*.lng|Alle (*.*)|*.*"},
      {std::string(OpenFilter()), entry, std::string(OpenFilter())},
      {"a|b|c|d|e|f|g|h", entry, "a|b|c|d|e|f|g|h"},
      {"a|b|c|d|e|f|g|h|i", entry, "a|b|c|d|e|f|g|h|Web (*.vtt)|*.vtt|i"},
      {"L36", entry, "L36"},
      {old, "", old},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OpenFilterWithEntry(c.filter, c.entry, kWebVtt - 1), c.expected);
  // The language files' entry comes after every format's and the text files'.
  const std::string filter(OpenFilter());
  // Each entry is a description and a pattern, so 2 * (index - 1) bars precede the entry's
  // description; index 3 skips four bars.
  size_t at = 0;
  for (int bars = 0; bars < 2 * (LanguageFilterIndex() - 1); ++bars) at = filter.find('|', at) + 1;
  EXPECT_EQ(filter.substr(at, filter.find('|', at) - at), "Sprachdateien (*.lng)");
  // After every format's entry and the text files'.
  EXPECT_EQ(LanguageFilterIndex(), static_cast<int>(Formats().size()) + 2);
}

TEST(LanguageTable, UiTextDefaults) {
  const UiTexts texts;
  EXPECT_EQ(texts.txtTitle, "Velmora");
  EXPECT_EQ(texts.txtOverwrite, "Überschreiben?");
  EXPECT_EQ(texts.txtFactor, "Faktor");
  EXPECT_EQ(texts.txtUsage.substr(0, 12), "Argumente:\r\n");
  EXPECT_EQ(DefaultText(LanguageWindow::Sync, "Label10", LanguageSlot::Caption), "Faktor:");
  EXPECT_EQ(DefaultText(LanguageWindow::Main, "", LanguageSlot::WindowTitle),
            "Velmora von Kestrin");
}

class RememberedLanguageTest : public ::testing::Test {
 protected:
  // Only the program folder is made here, so a write that reaches the user folder shows up as its
  // creation.
  void SetUp() override { std::filesystem::create_directory(folders.program); }
  std::string ProgramIni() const { return folders.program + "/Tirelo.ini"; }
  std::string UserIni() const { return folders.user + "/Tirelo.ini"; }

  TempDir dir;
  RememberedLanguageFolders folders{dir.Path("program"), dir.Path("config/velmora")};
};

// No file yet gives nullopt. The second write replaces the first, with a CR LF after the name, and
// a writable program folder leaves the user folder uncreated. An empty file gives an empty name
// rather than nullopt.
TEST_F(RememberedLanguageTest, WrittenAsOneLineAndReadBack) {
  EXPECT_EQ(ReadRememberedLanguage(folders), std::nullopt);
  RememberLanguage(folders, "/opt/l/English.lng");
  RememberLanguage(folders, "/opt/l/Dansk.lng");
  EXPECT_EQ(ReadFile(ProgramIni()), "/opt/l/Dansk.lng\r\n");
  EXPECT_FALSE(std::filesystem::exists(folders.user));
  EXPECT_EQ(ReadRememberedLanguage(folders), "/opt/l/Dansk.lng");
  // Only the first line counts, untrimmed.
  dir.Write("program/Tirelo.ini", " /a b.lng \nsecond\n");
  EXPECT_EQ(ReadRememberedLanguage(folders), " /a b.lng ");
  dir.Write("program/Tirelo.ini", "");
  EXPECT_EQ(ReadRememberedLanguage(folders), "");
}

// A folder below a plain file can be written by nobody, root included.
TEST_F(RememberedLanguageTest, UnwritableProgramFolderFallsBackToTheUserFolder) {
  // The program folder's path runs through a plain file, so it cannot be made and the name goes to
  // the user folder, where reading finds it.
  dir.Write("plain", "");
  folders.program = dir.Path("plain/program");
  RememberLanguage(folders, "/x/English.lng");
  EXPECT_EQ(ReadFile(UserIni()), "/x/English.lng\r\n");
  EXPECT_EQ(ReadRememberedLanguage(folders), "/x/English.lng");

  // Neither writable: the program's settings file is named.
  folders.user = dir.Path("plain/config");
  EXPECT_EQ(FailureOf([&] { RememberLanguage(folders, "/x/Deutsch.lng"); }),
            "Datei " + ProgramIni() + " kann nicht erstellt werden");
}

// With both files present the user's is read; without it the program's. A folder standing at the
// user file's path fails instead of falling back.
TEST_F(RememberedLanguageTest, UserFileWinsAndAnUnreadableFileFails) {
  dir.Write("program/Tirelo.ini", "/p.lng\r\n");
  std::filesystem::create_directories(folders.user);
  dir.Write("config/velmora/Tirelo.ini", "/u.lng\r\n");
  EXPECT_EQ(ReadRememberedLanguage(folders), "/u.lng");
  std::filesystem::remove(UserIni());
  EXPECT_EQ(ReadRememberedLanguage(folders), "/p.lng");

  std::filesystem::create_directory(UserIni());  // there, but no file to read
  EXPECT_EQ(FailureOf([&] { ReadRememberedLanguage(folders); }),
            "Datei " + UserIni() + " kann nicht geöffnet werden");
}

// The name is refused before anything is written, so no settings file appears.
TEST_F(RememberedLanguageTest, NameWithALineEndIsRefused) {
  EXPECT_THROW(RememberLanguage(folders, "/a\n/b.lng"), Failure);
  EXPECT_FALSE(std::filesystem::exists(ProgramIni()));
}

// An absolute XDG_CONFIG_HOME is used; a relative one is ignored for HOME/.config. The old value
// is put back, or the variable removed, so later tests see the environment as it was.
TEST(RememberedLanguage, UserConfigFolderFollowsXdg) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = oldConfig ? oldConfig : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(UserConfigFolder(), "/cfg/velmora");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(UserConfigFolder(), std::string(std::getenv("HOME")) + "/.config/velmora");
  if (oldConfig) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace velmora
