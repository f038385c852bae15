// Help goes to the desktop's launchers in turn: stand-ins in a PATH of the test's own succeed,
// fail, run on like a browser started in the foreground, or are missing.
#include "gui/platform/launchers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "gui/platform/qtplatform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;

// A folder of stand-in launchers as the only PATH; each notes its name and arguments in a log.
class StandIns {
 public:
  StandIns()
      : oldPath_(qgetenv("PATH")),
        oldBrowser_(qgetenv("BROWSER")),
        sleep_(QStandardPaths::findExecutable(QStringLiteral("sleep")).toStdString()) {
    std::filesystem::create_directory(dir_.Path("bin"));
    qputenv("PATH", dir_.Path("bin").c_str());
    qunsetenv("BROWSER");
  }
  ~StandIns() {
    qputenv("PATH", oldPath_);
    if (oldBrowser_.isNull()) {
      qunsetenv("BROWSER");
    } else {
      qputenv("BROWSER", oldBrowser_);
    }
  }
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

  // A launcher that ends with a status, or (status < 0) keeps running a while like a browser,
  // its output elsewhere so that nobody waits for it to end.
  void Add(const std::string& name, int status) {
    const std::string body = status < 0 ? "exec '" + sleep_ + "' 2 >/dev/null 2>&1\n"
                                        : "exit " + std::to_string(status) + "\n";
    const std::string path =
        dir_.Write("bin/" + name, "#!/bin/sh\necho \"${0##*/} $*\" >> '" + Log() + "'\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string Log() const { return dir_.Path("log"); }
  std::string Tried() const {
    return std::filesystem::exists(Log()) ? ReadFile(Log()) : std::string();
  }
  std::string Page() const { return dir_.Write("index.html", "<html></html>"); }

 private:
  TempDir dir_;
  QByteArray oldPath_;
  QByteArray oldBrowser_;
  std::string sleep_;
};

TEST(Launchers, EachIsTriedInTurnUntilOneOpensAndARunningOneCountsAsOpened) {
  const struct {
    std::vector<std::pair<std::string, int>> present;  // name and exit status, -1 runs on
    bool opened;
    std::vector<std::string> tried;  // each launcher with its arguments before the page
  } cases[] = {
      // The Debian desktop of the report: gio and sensible-browser, no browser behind them.
      {{{"gio", 1}, {"sensible-browser", 2}}, false, {"gio open", "sensible-browser"}},
      {{{"xdg-open", 0}, {"gio", 0}}, true, {"xdg-open"}},
      {{{"xdg-open", 4}, {"gio", 0}}, true, {"xdg-open", "gio open"}},
      {{{"xdg-open", 3}, {"kde-open", 1}, {"x-www-browser", -1}, {"kde-open5", 0}},
       true,
       {"xdg-open", "kde-open", "kde-open5"}},
      {{{"xdg-open", 3}, {"x-www-browser", -1}}, true, {"xdg-open", "x-www-browser"}},
      {{}, false, {}},
  };
  for (const auto& c : cases) {
    StandIns standIns;
    for (const auto& [name, status] : c.present) standIns.Add(name, status);
    const std::string page = standIns.Page();
    EXPECT_EQ(OpenWithFirstLauncher(DesktopLaunchers(true), page, milliseconds(400)), c.opened);
    std::string expected;
    for (const std::string& launcher : c.tried) expected += launcher + " " + page + "\n";
    EXPECT_EQ(standIns.Tried(), expected);
  }
}

TEST(Launchers, BrowserVariableIsTriedLastWithItsFilePlaceAndNotForOtherFiles) {
  StandIns standIns;
  standIns.Add("mybrowser", 0);
  qputenv("BROWSER", "nosuchbrowser:mybrowser --new-tab %s");
  const std::string page = standIns.Page();
  EXPECT_TRUE(OpenWithFirstLauncher(DesktopLaunchers(true), page, milliseconds(400)));
  EXPECT_EQ(standIns.Tried(), "mybrowser --new-tab " + page + "\n");
  // A help file that is no web page goes to the desktop's launchers only.
  EXPECT_FALSE(OpenWithFirstLauncher(DesktopLaunchers(false), page, milliseconds(400)));
}

TEST(Launchers, WindowKeepsPaintingWhileALauncherIsWaitedFor) {
  StandIns standIns;
  standIns.Add("xdg-open", -1);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  EXPECT_EQ(RunLauncher({"xdg-open", {}}, standIns.Page(), milliseconds(300)),
            LaunchOutcome::Opened);
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(RunLauncher({"kde-open", {}}, standIns.Page(), milliseconds(300)),
            LaunchOutcome::Missing);
}

TEST(Launchers, QtPlatformHandsTheHelpPageToThemAndSaysWhenNoneOpened) {
  StandIns standIns;
  standIns.Add("gio", 1);
  standIns.Add("sensible-browser", 2);
  QtPlatform platform;
  EXPECT_FALSE(platform.OpenWithLaunchers(standIns.Page()));
  standIns.Add("sensible-browser", 0);
  EXPECT_TRUE(platform.OpenWithLaunchers(standIns.Page()));
}

TEST_F(WindowTest, HelpThatNoLauncherOpensShowsTheBoxNamingThePages) {
  const std::string folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  const std::string chm = folder + "/Hilfe.chm";
  const std::string html = HtmlHelpPath(folder);
  // A viewer for Hilfe.chm is registered, but its launcher fails; then the pages.
  const struct {
    bool chmOpens, pagesOpen;
    std::vector<std::string> opened;
  } cases[] = {{false, true, {html}}, {false, false, {}}, {true, true, {chm}}};
  for (const auto& c : cases) {
    platform.opened.clear();
    platform.launched.clear();
    platform.messages.clear();
    platform.launches = [&](const std::string& file) {
      return file == chm ? c.chmOpens : c.pagesOpen;
    };
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_EQ(platform.opened, c.opened);
    if (c.opened.empty()) {
      EXPECT_EQ(platform.launched, (std::vector<std::string>{chm, html}));
      ASSERT_EQ(platform.messages.size(), 1u);
      EXPECT_NE(platform.messages[0].text.find("\n" + html), std::string::npos);
    } else {
      EXPECT_TRUE(platform.messages.empty());
    }
  }
}

}  // namespace
}  // namespace velmora
