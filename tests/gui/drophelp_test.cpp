// Dropped files name themselves in the save dialog; help opens whatever the desktop can show.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTest>
#include <filesystem>

#include "gui/platform/qtplatform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// Two files in different folders are dropped, and each should get its own save dialog, named and
// placed after that file.
TEST_F(WindowTest, EachDroppedFileIsProposedUnderItsOwnNameWithTheOutputExtension) {
  std::filesystem::create_directory(dir.Path("sub"));
  const std::vector<std::string> files = {dir.Write("film.srt", kTenLineSubRip),
                                          dir.Write("sub/other.film.sub", Sample(3))};
  // Selects SubRip as the output format before the drop, so the proposed names take the .srt
  // extension.
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  // Provides one cancel for each of the two save dialogs the drop opens, so the drop ends without
  // writing anything.
  platform.CancelDialog();
  platform.CancelDialog();
  ASSERT_TRUE(Drop(files));
  // There is one dialog per dropped file, in drop order, so dialogs[i] belongs to files[i].
  ASSERT_EQ(platform.dialogs.size(), 2u);
  // The dropped film.srt itself is never proposed for SubRip output.
  const std::string expected[] = {dir.Path("film (2).srt"), dir.Path("sub/other.film.srt")};
  // Only the last extension is replaced: other.film.sub becomes other.film.srt. film.srt already
  // exists, so its proposal gets " (2)".
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(platform.dialogs[i].save);
    EXPECT_EQ(platform.dialogs[i].request.fileName, expected[i]);
    EXPECT_EQ(platform.dialogs[i].request.about, files[i]);
    EXPECT_EQ(platform.dialogs[i].request.folder, std::filesystem::path(files[i]).parent_path());
  }

  // SAMI output: the same files are proposed as .smi.
  QTest::mouseClick(form->sa2, Qt::LeftButton);
  // One cancel for the single-file drop that follows; the dialog count goes from 2 to 3.
  platform.CancelDialog();
  ASSERT_TRUE(Drop({files[0]}));
  ASSERT_EQ(platform.dialogs.size(), 3u);
  // No film.smi exists, so the plain name is proposed without a counter.
  EXPECT_EQ(platform.dialogs[2].request.fileName, dir.Path("film.smi"));

  // Convert still asks without a name.
  platform.ChooseFile(files[0], 1);
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  platform.CancelDialog();
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_EQ(platform.dialogs.size(), 5u);
  EXPECT_EQ(platform.dialogs[4].request.fileName, "");
  EXPECT_EQ(platform.dialogs[4].request.about, "");
}

// The title names only the base name of the dropped file, after an en dash. A request with no
// dropped file has no dash in its title.
TEST(QtPlatformPieces, SaveDialogForADroppedFileNamesItInTheTitle) {
  FileDialogRequest request{TForm1::kSaveFilter, 4, "", "/tmp/film.smi"};
  request.about = "/home/anna/Filme/film.srt";
  auto dialog = QtPlatform::MakeFileDialog(request, true, nullptr);
  EXPECT_EQ(Str(dialog->windowTitle()), "Save As – film.srt");
  auto plain = QtPlatform::MakeFileDialog({TForm1::kSaveFilter, 4, "", ""}, true, nullptr);
  EXPECT_EQ(plain->windowTitle().contains(QStringLiteral("–")), false);
}

// Each case sets whether a CHM viewer and a browser are present, then clicks help and checks what
// was opened or said.
TEST_F(WindowTest, HelpOpensTheChmWithAViewerElseTheWebPagesElseSaysWhere) {
  const std::string folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  const std::string chm = folder + "/Hilfe.chm";
  const std::string html = HtmlHelpPath(folder);
  const struct {
    bool chmViewer, browser;
    std::string opened;
  } cases[] = {
      {true, true, chm},
      {true, false, chm},
      {false, true, html},
      {false, false, ""},
  };
  for (const auto& c : cases) {
    platform.opened.clear();
    platform.messages.clear();
    // Only the CHM can be opened by a viewer. Launching the CHM always succeeds, while any other
    // file launches only when there is a browser.
    platform.canOpen = [&](const std::string& file) { return file == chm && c.chmViewer; };
    platform.launches = [&](const std::string& file) { return file == chm || c.browser; };
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    // With neither a viewer nor a browser, nothing opens, and one information box shows the HTML
    // path on its own line.
    if (c.opened.empty()) {
      EXPECT_TRUE(platform.opened.empty());
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_NE(platform.messages[0].text.find("\n" + html), std::string::npos);
      EXPECT_EQ(platform.messages[0].icon, MessageIcon::Information);
    } else {
      EXPECT_EQ(platform.opened, std::vector<std::string>{c.opened});
      EXPECT_TRUE(platform.messages.empty());
    }
  }
}

// Traced: with neither page present the installed path is returned; with only the build's copy,
// that copy; once both exist, the installed page wins.
TEST(HelpPages, InstalledPagesFirstThenTheBuildsCopy) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("usr/lib/velmora/help"));
  const std::string installed = dir.Path("usr/share/doc/velmora/html/index.html");
  const std::string built = dir.Path("usr/lib/velmora/help/index.html");
  EXPECT_EQ(HtmlHelpPath(dir.Path("usr/lib/velmora")), installed);
  dir.Write("usr/lib/velmora/help/index.html", "");
  EXPECT_EQ(HtmlHelpPath(dir.Path("usr/lib/velmora")), built);
  std::filesystem::create_directories(dir.Path("usr/share/doc/velmora/html"));
  dir.Write("usr/share/doc/velmora/html/index.html", "");
  EXPECT_EQ(HtmlHelpPath(dir.Path("usr/lib/velmora")), installed);
}

// The desktop's registry of programs, in a folder of the test's own.
TEST(QtPlatformDesktop, ChmViewerIsFoundThroughTheMimeRegistry) {
  // Every XDG folder and PATH points into this temporary folder, so only the cache, desktop entry
  // and launcher written here are found.
  TempDir dir;
  // The MIME database itself stays the system's: loaded before the folders change.
  ASSERT_TRUE(
      QMimeDatabase().mimeTypeForName(QStringLiteral("application/vnd.ms-htmlhelp")).isValid());
  // The old values are kept so the environment can be put back before the results are checked.
  const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_DATA_DIRS"),
                   oldConfig = qgetenv("XDG_CONFIG_HOME"), oldPath = qgetenv("PATH"),
                   oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
  qputenv("XDG_DATA_HOME", dir.Path("home").c_str());
  qputenv("XDG_DATA_DIRS", dir.Path("usr").c_str());
  qputenv("XDG_CONFIG_HOME", dir.Path("config").c_str());
  qputenv("XDG_CONFIG_DIRS", dir.Path("etc").c_str());
  std::filesystem::create_directories(dir.Path("usr/applications"));
  std::filesystem::create_directories(dir.Path("bin"));
  // A launcher script that is executable and the only program on PATH.
  const std::string launcher = dir.Write("bin/xdg-open", "#!/bin/sh\n");
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  qputenv("PATH", dir.Path("bin").c_str());
  const std::string chm = dir.Write("Hilfe.chm", "ITSF");
  QtPlatform platform;

  // Each probe adds or removes one requirement: first nothing is registered, then only the cache
  // entry, then the entry with its desktop file, then a file that is missing, then no launcher.
  const bool bare = platform.CanOpenWithDesktop(chm);
  dir.Write("usr/applications/mimeinfo.cache",
            "[MIME Cache]\napplication/vnd.ms-htmlhelp=viewer.desktop;\n");
  const bool cacheWithoutProgram = platform.CanOpenWithDesktop(chm);
  dir.Write("usr/applications/viewer.desktop", "[Desktop Entry]\n");
  const bool registered = platform.CanOpenWithDesktop(chm);
  const bool missingFile = platform.CanOpenWithDesktop(dir.Path("Fehlt.chm"));
  std::filesystem::remove(launcher);
  const bool noLauncher = platform.CanOpenWithDesktop(chm);

  // The environment is restored before any expectation runs, so the other tests see the system
  // folders again.
  qputenv("XDG_DATA_HOME", oldData);
  qputenv("XDG_DATA_DIRS", oldDirs);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  qputenv("XDG_CONFIG_DIRS", oldConfigDirs);
  qputenv("PATH", oldPath);
  EXPECT_FALSE(bare);
  EXPECT_FALSE(cacheWithoutProgram);
  EXPECT_TRUE(registered);
  EXPECT_FALSE(missingFile);
  EXPECT_FALSE(noLauncher);
}

}  // namespace
}  // namespace velmora
