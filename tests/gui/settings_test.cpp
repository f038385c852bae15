// Which settings file brings the language back, where a choice is written, and Qt's own texts
// following the chosen language.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "gui/mainform.h"
#include "gui/platform/messagedialog.h"
#include "gui/platform/qtplatform.h"
#include "gui/startup.h"
#include "lang/languagetable.h"
#include "lang/rememberedlanguage.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string Languages(const std::string& name) {
  return std::string(VELMORA_LANGUAGES) + "/" + name;
}

class SettingsTest : public WindowTest {
 protected:
  void ChooseLanguage(const std::string& path) {
    platform.ChooseFile(path, LanguageFilterIndex());
    QTest::mouseClick(form->Button5, Qt::LeftButton);
  }
  void Restart() {
    form.reset();
    form = std::make_unique<TForm1>(platform);
    form->Start({});
  }
  // A language file whose open button says who wrote it.
  std::string LanguageNamed(const std::string& who) {
    std::string text;
    for (int i = 0; i < 57; ++i) text += (i == 17 ? who : "L" + std::to_string(i)) + "\r\n";
    return dir.Write(who + ".lng", text);
  }
  std::string Shown() { return Str(form->Button2->text()); }
};

TEST_F(SettingsTest, UserFileWinsAndAChoiceIsWrittenWhereTheNextStartReadsIt) {
  const bool root = ::geteuid() == 0;
  const struct {
    bool installed;
    bool programWritable;
    bool programFile;
    bool userFile;
    const char* startsWith;  // the open button's caption at the first start
    const char* writtenTo;   // "program" or "user"
  } cases[] = {
      // A copy of one's own keeps the file beside the program until the user has one.
      {false, true, false, false, "&Datei öffnen", "program"},
      {false, true, true, false, "program", "program"},
      {false, true, false, true, "user", "user"},
      {false, true, true, true, "user", "user"},
      {false, false, false, false, "&Datei öffnen", "user"},
      {false, false, true, false, "program", "user"},
      {false, false, false, true, "user", "user"},
      {false, false, true, true, "user", "user"},
      // An installed program never writes into its folder, even where it could.
      {true, true, false, false, "&Datei öffnen", "user"},
      {true, true, true, false, "program", "user"},
      {true, true, false, true, "user", "user"},
      {true, true, true, true, "user", "user"},
      {true, false, false, false, "&Datei öffnen", "user"},
      {true, false, true, false, "program", "user"},
      {true, false, false, true, "user", "user"},
      {true, false, true, true, "user", "user"},
  };
  const std::string fromProgram = LanguageNamed("program");
  const std::string fromUser = LanguageNamed("user");
  const std::string chosen = LanguageNamed("chosen");
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << row);
    const std::string base = dir.Path("row" + std::to_string(row++));
    fs::create_directories(base + "/config/velmora");
    std::string program = base + "/program";
    if (!c.programWritable && !c.programFile) {
      // Below a plain file nobody can write, root included.
      std::ofstream(base + "/plain").put('x');
      program = base + "/plain/program";
    } else {
      fs::create_directories(program);
    }
    if (c.programFile) std::ofstream(program + "/Tirelo.ini") << fromProgram << "\r\n";
    if (c.userFile) std::ofstream(base + "/config/velmora/Tirelo.ini") << fromUser << "\r\n";
    const auto startAndChoose = [&] {
      platform.SetSettingsFolders({program, base + "/config/velmora", c.installed});

      Restart();
      EXPECT_EQ(Shown(), c.startsWith);
      ChooseLanguage(chosen);
      EXPECT_TRUE(platform.messages.empty());
      const std::string written = std::string(c.writtenTo) == "program"
                                      ? program + "/Tirelo.ini"
                                      : base + "/config/velmora/Tirelo.ini";
      EXPECT_EQ(ReadFile(written), chosen + "\r\n");
      // The program folder's file is never touched unless it is the one written.
      if (c.programFile && std::string(c.writtenTo) != "program") {
        EXPECT_EQ(ReadFile(program + "/Tirelo.ini"), fromProgram + "\r\n");
      }
      if (!c.programFile && std::string(c.writtenTo) != "program") {
        EXPECT_FALSE(fs::exists(program + "/Tirelo.ini"));
      }
      Restart();
      EXPECT_EQ(Shown(), "chosen");
    };
    if (!c.programWritable && c.programFile) {
      ::chmod(program.c_str(), 0555);
      if (root) {
        // Root writes into a read-only folder all the same: nobody gets the row's user folder.
        ::chmod(dir.path.c_str(), 0711);
        for (const auto& e : fs::recursive_directory_iterator(base + "/config"))
          EXPECT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
        EXPECT_EQ(::chown((base + "/config").c_str(), 65534, 65534), 0);
      }
      AsUnprivilegedUser(startAndChoose);
    } else {
      startAndChoose();
    }
    ::chmod(program.c_str(), 0755);
    platform.messages.clear();
  }
}

TEST(SettingsFolders, InstalledLayoutIsRecognised) {
  TempDir dir;
  auto layout = [&](const std::string& prefix, const std::string& folder, bool link) {
    fs::create_directories(dir.Path(prefix + "/" + folder));
    fs::create_directories(dir.Path(prefix + "/bin"));
    dir.Write(prefix + "/" + folder + "/Tirelo", "");
    if (link) fs::create_symlink("../" + folder + "/Tirelo", dir.Path(prefix + "/bin/Tirelo"));
    return dir.Path(prefix + "/" + folder);
  };
  EXPECT_TRUE(IsInstalledProgramFolder(layout("usr", "lib/velmora", true)));
  EXPECT_TRUE(IsInstalledProgramFolder(dir.Path("usr/bin/../lib/velmora")));
  // A build folder, a copy without the links, a folder of another name.
  EXPECT_FALSE(IsInstalledProgramFolder(layout("build", "gui", true)));
  EXPECT_FALSE(IsInstalledProgramFolder(layout("copy", "lib/velmora", false)));
  EXPECT_FALSE(IsInstalledProgramFolder(layout("other", "lib/subtitles", true)));
  // A link to some other program.
  fs::create_directories(dir.Path("odd/lib/velmora"));
  fs::create_directories(dir.Path("odd/bin"));
  dir.Write("odd/lib/velmora/Tirelo", "");
  dir.Write("odd/elsewhere", "");
  fs::create_symlink("../elsewhere", dir.Path("odd/bin/Tirelo"));
  EXPECT_FALSE(IsInstalledProgramFolder(dir.Path("odd/lib/velmora")));
  EXPECT_FALSE(IsInstalledProgramFolder(""));
}

std::string YesText() {
  auto box =
      QtPlatform::MakeMessageBox("?", "!", MessageIcon::Question, MessageButtons::YesNo, nullptr);
  return Str(box->buttonBox->button(QDialogButtonBox::Yes)->text());
}

TEST_F(SettingsTest, QtsOwnTextsFollowTheChosenLanguageFile) {
  // A German desktop.
  UseQtLanguage(QLocale(QLocale::German, QLocale::Germany));
  ASSERT_EQ(YesText(), "&Ja");
  ChooseLanguage(Languages("English.lng"));
  EXPECT_EQ(Str(form->Button2->text()), "&Open file");
  EXPECT_EQ(YesText(), "&Yes");
  ChooseLanguage(Languages("Deutsch.lng"));
  EXPECT_EQ(YesText(), "&Ja");
  // A file whose name names no language leaves Qt's texts as they are.
  ChooseLanguage(LanguageNamed("Mine"));
  EXPECT_EQ(YesText(), "&Ja");
  // English remembered on a German desktop: the next start speaks English throughout.
  ChooseLanguage(Languages("English.lng"));
  UseQtLanguage(QLocale(QLocale::German, QLocale::Germany));
  Restart();
  EXPECT_EQ(YesText(), "&Yes");
  UseQtLanguage(QLocale::c());
  EXPECT_TRUE(platform.messages.empty());
}

TEST(QtLanguage, LanguageFilesNameTheirLanguage) {
  const struct {
    const char* path;
    std::optional<QLocale::Language> language;
  } cases[] = {
      {"/usr/lib/velmora/English.lng", QLocale::English},
      {"/usr/lib/velmora/Deutsch.lng", QLocale::German},
      {"german.lng", QLocale::German},
      {"/x/Français.lng", QLocale::French},
      {"/x/Mine.lng", std::nullopt},
      {"/x/.lng", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageOfFile(c.path), c.language) << c.path;
}

// An installed program run without HOME and XDG_CONFIG_HOME has no folder for the file: the
// box says so, in the language just chosen, instead of naming "./Tirelo.ini", which nobody
// tried.
TEST_F(SettingsTest, WithoutAnyFolderForSettingsTheBoxSaysSoAndTheLanguageStaysForTheRun) {
  platform.SetSettingsFolders({platform.folders.Path("program"), "", true});
  ChooseLanguage(Languages("English.lng"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text,
            "The language cannot be saved: neither HOME nor XDG_CONFIG_HOME is set, no folder "
            "for settings is known.");
  EXPECT_EQ(Shown(), "&Open file");
  EXPECT_FALSE(fs::exists(platform.folders.Path("program/Tirelo.ini")));
  // Checking the UTF-8 box has nowhere to go either.
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  QTest::mouseClick(form->utf8Output, Qt::LeftButton);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1].text, platform.messages[0].text);
  ChooseLanguage(Languages("Deutsch.lng"));
  ASSERT_EQ(platform.messages.size(), 3u);
  EXPECT_EQ(platform.messages[2].text, std::string(kNoSettingsFolderMessage) + ".");

  // A copy of one's own without a user folder names its own folder's file, the one it tried.
  const std::string program = platform.folders.Path("program/missing");
  EXPECT_EQ(FailureOf([&] {
              RememberLanguage({program, "", false}, "/x/English.lng");
            }),
            "Datei " + program + "/Tirelo.ini kann nicht erstellt werden")
      << "written into a missing folder";
}

}  // namespace
}  // namespace velmora
