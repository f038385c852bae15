// Tirelo started with arguments: the console program's conversion, with boxes instead of
// lines, the console's exit statuses, and never the remembered language.

#include "cli/commandline.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "core/settings.h"
#include "gui/mainform.h"
#include "tests/cli/console.h"
#include "tests/gui/scripted_platform.h"
#include "tests/support.h"

namespace velmora {
namespace {

using V = std::vector<std::string>;

const std::string kSrt =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nErste Zeile\r\nZweite Zeile\r\n\r\n"
    "2\r\n00:01:00,040 --> 00:01:02,000\r\nEnde\r\n\r\n";

class TireloCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("in.srt", kSrt);
    dir.Write("in.sub", "{25}{50}Eins\r\n{100}{150}Zwei\r\n");
    // A remembered language that must stay unused.
    std::string numbered;
    for (int i = 0; i < 57; ++i) numbered += "L" + std::to_string(i) + "\r\n";
    const std::string lng = platform.folders.Write("numbered.lng", numbered);
    platform.folders.Write("program/Tirelo.ini", lng + "\r\n");
  }
  // Relative names resolve in dir, as in a shell there.
  int Run(const V& args) {
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path);
    // What main() sets before the window exists.
    platform.SetApplicationTitle("Tirelo");
    form = std::make_unique<TForm1>(platform);
    std::optional<int> status = form->Start(args);
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(status.has_value());
    EXPECT_FALSE(form->isVisible());
    return status.value_or(-1);
  }

  ScriptedPlatform platform;
  TempDir dir;
  std::unique_ptr<TForm1> form;
};

TEST_F(TireloCommandLine, ConvertsLikeTheConsoleProgram) {
  const V cases[] = {
      {"in.srt", "sr", "out", "2.5"},
      {"in.srt", "SV", "out", "-1"},
      {"in.srt", "sa", "out"},
      {"in.srt", "xx", "out"},
      {"in.srt", "md", "out", "23.976", "0.5"},
      {"in.sub", "sr", "out", "23.976", "-1"},
      {"in.sub", "md", "out", "25", "23.976", "0.5"},
  };
  for (const V& args : cases) {
    EXPECT_EQ(Run(args), 0) << ::testing::PrintToString(args);
    EXPECT_TRUE(platform.messages.empty());
    const std::string tirelo = ReadFile(dir.Path("out"));
    EXPECT_EQ(testing::RunCmdIn(dir, args).status, 0);
    EXPECT_EQ(tirelo, ReadFile(dir.Path("out"))) << ::testing::PrintToString(args);
  }
  // Read at 25, shifted by 0.5 s, written at 23.976.
  EXPECT_EQ(ReadFile(dir.Path("out")).substr(0, 8), "{36}{60}");
}

TEST_F(TireloCommandLine, UsageBoxThenTheConversion) {
  EXPECT_EQ(Run({"in.srt", "sr", "out.srt", "/?"}), 0);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, kUsageText);
  EXPECT_EQ(platform.messages[0].caption, "Tirelo Velmora");
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kSrt);

  platform.messages.clear();
  EXPECT_EQ(Run({"-?"}), 0);
  EXPECT_EQ(platform.messages.size(), 1u);
}

TEST_F(TireloCommandLine, FailuresAreBoxesCaptionedWithTheProgramAndEndWithTheirStatus) {
  dir.Write("nobody.smi", "<SAMI>\r\n<SYNC Start=1000><P>a\r\n</SAMI>\r\n");
  struct Case {
    V args;
    int status;
    std::string text, caption;
  } cases[] = {
      {{"in.srt"}, 1, "Keine Zieldatei angegeben.", "Tirelo"},
      {{"missing.srt", "sr", "out.srt"}, 2, "Datei missing.srt existiert nicht.", "Tirelo"},
      // The reader's own box, with the built-in texts.
      {{"nobody.smi", "sr", "out.srt"}, 1, "Keine SAMI Datei: <BODY> Tag fehlt!", "Fehler"},
  };
  for (const Case& c : cases) {
    platform.messages.clear();
    EXPECT_EQ(Run(c.args), c.status) << ::testing::PrintToString(c.args);
    ASSERT_EQ(platform.messages.size(), 1u) << ::testing::PrintToString(c.args);
    EXPECT_EQ(platform.messages[0].text, c.text);
    EXPECT_EQ(platform.messages[0].caption, c.caption);
  }
}

// What is no failure (a warning, the encoding a text was converted from, the repair reading's
// report) never waits on a box: it goes to standard error as the console writes it, and the
// run ends with the console's status.
TEST_F(TireloCommandLine, WhatIsNoFailureGoesToStandardErrorWithoutABox) {
  dir.Write("cz.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n\x9Alutou\x9Ak\xE9\r\n\r\n");
  dir.Write("classes.smi",
            "<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P Class=ENCC>Hello\r\n</BODY></SAMI>\r\n");
  struct Case {
    V args;
    int status;
    V lines;
  } cases[] = {
      {{"--encoding", "windows-1250", "cz.srt", "vt", "out.vtt"},
       0,
       {"Tirelo: Zeichensatz: windows-1250 (angegeben)"}},
      {{"in.srt", "sr", "out.srt", "2s"},
       0,
       {"Tirelo: Warnung: Argument 4 '2s' ist keine gültige Zahl, es gilt 0."}},
      {{"--repair", "cz.srt", "sr", "out.srt"},
       0,
       {"Tirelo: 'cz.srt', Zeile 1: Zeichensatz: windows-1252 (angenommen, nicht erkannt)"}},
      {{"classes.smi", "sr", "out.srt"},
       1,
       {"Tirelo: Warnung: classes.smi enthält keine Untertitel."}},
  };
  for (const Case& c : cases) {
    platform.messages.clear();
    platform.errorLines.clear();
    EXPECT_EQ(Run(c.args), c.status) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(platform.messages.empty()) << platform.messages[0].text;
    EXPECT_EQ(platform.errorLines, c.lines) << ::testing::PrintToString(c.args);
    // The same lines as the console's, but for the program's name.
    const testing::CmdResult console = testing::RunCmdIn(dir, c.args);
    EXPECT_EQ(console.status, c.status);
    std::string expected;
    for (const std::string& line : c.lines) expected += "Tirelocmd" + line.substr(6) + "\n";
    EXPECT_EQ(console.err, expected) << ::testing::PrintToString(c.args);
  }
}

TEST_F(TireloCommandLine, RememberedLanguageIsNeverApplied) {
  EXPECT_EQ(Run({"in.srt", "sr", "out.srt"}), 0);
  EXPECT_EQ(form->uiTexts.txtNoBody, "Keine SAMI Datei: <BODY> Tag fehlt!");
  EXPECT_EQ(form->GroupBox1->title().toStdString(), " Eingangsdaten ");
  // Without arguments the same start applies it.
  form = std::make_unique<TForm1>(platform);
  EXPECT_EQ(form->Start({}), std::nullopt);
  EXPECT_EQ(form->GroupBox1->title().toStdString(), "L7");
}

// The built program, as a shell runs it: no window stays, the status tells the outcome.
TEST(TireloProgram, ConvertsAndEndsWithoutAWindow) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  const std::string cmd = "cd '" + dir.path + "' && QT_QPA_PLATFORM=offscreen timeout 60 '" +
                          VELMORA_TIRELO + "' in.srt sr out.srt 2.5 >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_EQ(ReadFile(dir.Path("out.srt")).substr(0, 32), "1\r\n00:00:03,500 --> 00:00:05,000");
}

TEST(TireloProgram, TakesTheArgumentsQtWouldTakeAsTheConsoleProgramDoes) {
  TempDir dir;
  dir.Write("in.srt", kSrt);
  for (const char* program : {VELMORA_TIRELO, VELMORA_TIRELOCMD}) {
    std::filesystem::remove(dir.Path("-reverse"));
    const std::string cmd = "cd '" + dir.path + "' && QT_QPA_PLATFORM=offscreen timeout 60 '" +
                            program + "' in.srt sr -reverse >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << program;
    EXPECT_EQ(ReadFile(dir.Path("-reverse")).substr(0, 32), "1\r\n00:00:01,000 --> 00:00:02,500")
        << program;
  }
}

TEST(TireloProgram, WithoutADesktopPointsToTheConsoleProgram) {
  TempDir dir;
  const std::string cmd = "cd '" + dir.path +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 '" +
                          VELMORA_TIRELO + "' >out.txt 2>err.txt";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  const std::string err = ReadFile(dir.Path("err.txt"));
  EXPECT_NE(err.find("needs a desktop session"), std::string::npos) << err;
  const std::string example =
      std::filesystem::canonical(VELMORA_TIRELOCMD).string() + " film.srt sa film.smi\n";
  EXPECT_NE(err.find(example), std::string::npos) << err;
  // Only the sentence and the example; Qt's own words about the display stay out.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "");
}

}  // namespace
}  // namespace velmora
