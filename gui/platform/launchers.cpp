#include "gui/platform/launchers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cstdlib>

extern char** environ;

namespace velmora {

namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// A launcher left running is waited for later, so that it leaves no zombie when it ends; it
// is never killed, not even when the program ends first.
void ReapWhenDone(pid_t pid) {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, timer, [timer, pid] {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != 0) timer->deleteLater();
  });
  timer->start(1000);
}

}  // namespace

std::vector<Launcher> DesktopLaunchers(bool webPage) {
  std::vector<Launcher> launchers = {
      {"xdg-open", {}}, {"gio", {"open"}}, {"kde-open", {}}, {"kde-open5", {}}};
  if (!webPage) return launchers;
  launchers.push_back({"sensible-browser", {}});
  launchers.push_back({"x-www-browser", {}});
  const char* browser = std::getenv("BROWSER");
  if (browser == nullptr) return launchers;
  for (const std::string& command : SplitOn(browser, ':')) {
    const QStringList words = QProcess::splitCommand(QString::fromLocal8Bit(command.c_str()));
    if (words.isEmpty()) continue;
    Launcher launcher{words.first().toLocal8Bit().toStdString(), {}};
    for (qsizetype i = 1; i < words.size(); ++i) {
      launcher.arguments.push_back(words[i].toLocal8Bit().toStdString());
    }
    launchers.push_back(std::move(launcher));
  }
  return launchers;
}

LaunchOutcome RunLauncher(const Launcher& launcher, const std::string& file,
                          std::chrono::milliseconds patience) {
  const QString found = QStandardPaths::findExecutable(QFile::decodeName(launcher.program.c_str()));
  if (found.isEmpty()) return LaunchOutcome::Missing;
  const std::string program = QFile::encodeName(found).toStdString();
  // "%s" in a $BROWSER command stands for the file; without it the file goes last.
  std::vector<std::string> words = {launcher.program};
  bool placed = false;
  for (const std::string& argument : launcher.arguments) {
    const size_t at = argument.find("%s");
    if (at == std::string::npos) {
      words.push_back(argument);
    } else {
      words.push_back(argument.substr(0, at) + file + argument.substr(at + 2));
      placed = true;
    }
  }
  if (!placed) words.push_back(file);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Not QProcess: it kills what it started when it goes, and a browser started in the
  // foreground must outlive the wait, and the program too. Standard input is no terminal of
  // ours to read from.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return LaunchOutcome::Failed;

  QElapsedTimer clock;
  clock.start();
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? LaunchOutcome::Opened
                                                           : LaunchOutcome::Failed;
    }
    if (done < 0) return LaunchOutcome::Failed;
    if (clock.elapsed() >= patience.count()) break;
    // Repaints and timers run; clicks and keys wait until the help has been handed over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(10);
  }
  ReapWhenDone(pid);
  return LaunchOutcome::Opened;
}

bool OpenWithFirstLauncher(const std::vector<Launcher>& launchers, const std::string& file,
                           std::chrono::milliseconds patience) {
  for (const Launcher& launcher : launchers) {
    if (RunLauncher(launcher, file, patience) == LaunchOutcome::Opened) return true;
  }
  return false;
}

}  // namespace velmora
