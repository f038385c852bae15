// Tirelo on the Linux desktop: the --open switch of its desktop entry, the help file found
// beside the program from wherever it was started, and the file addresses handed to the desktop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/mainform.h"
#include "gui/openswitch.h"
#include "gui/platform/qtplatform.h"
#include "gui/previewform.h"
#include "tests/gui/window_test.h"
#include "tests/support.h"

namespace velmora {

// Stands in for the desktop's file opener and keeps what it was asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
  Q_INVOKABLE void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

TEST(OpenSwitch, OnlyALeadingSwitchIsTakenWithItsFile) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> file;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"--open", "/home/a/Film 1.srt"}, "/home/a/Film 1.srt", {}},
      // From a menu the desktop's %f stands for nothing: the window starts as usual.
      {{"--open"}, "", {}},
      {{"--open", "a.srt", "b.srt"}, "a.srt", {}},
      // Everything else is the conversion command line, untouched.
      {{}, std::nullopt, {}},
      {{"in.srt"}, std::nullopt, {"in.srt"}},
      {{"in.srt", "--open"}, std::nullopt, {"in.srt", "--open"}},
      {{"in.srt", "sr", "out.srt"}, std::nullopt, {"in.srt", "sr", "out.srt"}},
      {{"-open", "a.srt"}, std::nullopt, {"-open", "a.srt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    EXPECT_EQ(TakeOpenSwitch(args), c.file) << ::testing::PrintToString(c.args);
    EXPECT_EQ(args, c.rest) << ::testing::PrintToString(c.args);
  }
}

TEST_F(WindowTest, OpenedFromTheDesktopAsTheOpenButtonDoesWithoutItsDialog) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* button;  // the input button detection selects
  };
  const Case cases[] = {
      {"subrip.txt", Sample(1), "sr1"},
      {"subviewer.txt", Sample(2), "sv1"},
      {"microdvd.txt", Sample(3), "md1"},
      {"sami.txt", Sample(4), "sa1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Away from the file's own format first, so that detection has to choose again.
    QRadioButton* detected = Find<QRadioButton>(c.button);
    (detected == form->sr1 ? form->sa1 : form->sr1)->setChecked(true);

    form->OpenFile(dir.Write(c.name, c.bytes));
    EXPECT_TRUE(platform.dialogs.empty());
    EXPECT_TRUE(detected->isChecked());
    EXPECT_EQ(form->infrmbtn->isEnabled(), detected == form->md1);
    EXPECT_EQ(Str(form->windowTitle()), std::string(c.name) + " - Velmora");
    EXPECT_TRUE(form->autoBtn->isEnabled());
    EXPECT_TRUE(form->previewform->isVisible());
    EXPECT_EQ(Str(form->previewform->pre->Text()), Str(DisplayText(c.bytes)));
  }

  // The convert button is ready and is the one Enter presses.
  const std::string target = dir.Path("out.srt");
  form->sr2->click();
  platform.ChooseFile(target, 1);
  QTest::keyClick(form->inp, Qt::Key_Return);
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_TRUE(platform.dialogs[0].save);
  EXPECT_FALSE(ReadFile(target).empty());
}

TEST_F(WindowTest, FileFromTheDesktopThatCannotBeReadIsReportedAndTheWindowStays) {
  const std::string missing = dir.Path("weg #1.srt");
  form->OpenFile(missing);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + missing + " kann nicht geöffnet werden.");
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowTest, ControlBytesOfAFileNameAreEscapedInTheTitleAndTheBoxCaptions) {
  const std::string name = "a\x1B[2Jb\nc\x07.srt";
  form->OpenFile(dir.Write(name, kTenLineSubRip));
  EXPECT_EQ(Str(form->windowTitle()), "a\\x1B[2Jb\\nc\\x07.srt - Velmora");
  // A later error box is captioned with the same title.
  form->OpenFile(dir.Path("missing.srt"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].caption, "a\\x1B[2Jb\\nc\\x07.srt - Velmora");
}

TEST_F(WindowTest, HelpIsFoundBesideTheProgramFromAnyWorkingFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  std::filesystem::current_path(before);

  // The kernel's name for the running program, whatever link or folder started it.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0], (program.parent_path() / "Hilfe.chm").string());
}

TEST(QtPlatformDesktop, FileHandedToTheDesktopKeepsItsExactPath) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
  QtPlatform platform;
  // Characters that mean something in an address must stay part of the file's name.
  const std::vector<std::string> paths = {
      "/usr/lib/velmora/Hilfe.chm", "/home/anna/Mein Programm/Hilfe.chm",
      "/opt/v#2/Hilfe.chm",         "/opt/50%25 ?x=1/Hilfe.chm",
      "/opt/Über/Hilfe.chm",        "/srv/http://velmora/Hilfe.chm",
  };
  for (const std::string& path : paths) platform.OpenWithDesktop(path);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  ASSERT_EQ(catcher.urls.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(catcher.urls[i].scheme(), "file") << paths[i];
    EXPECT_EQ(Str(catcher.urls[i].toLocalFile()), paths[i]);
  }
}

}  // namespace
}  // namespace velmora

#include "desktop_test.moc"
