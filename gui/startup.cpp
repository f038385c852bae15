#include "gui/startup.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace velmora {

namespace {

QStringList heldLines;
QList<QtMsgType> heldTypes;
QtMessageHandler forward = nullptr;

void Hold(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    heldTypes << type;
    heldLines << message;
    return;
  }
  // Qt gives up on the platform only when it cannot reach a display at all.
  const bool displayNamed =
      !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (displayNamed) {
    // A named display that fails deserves Qt's own words too.
    for (const QString& line : heldLines) std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
  std::fprintf(stderr, "%s\n", qPrintable(NoDesktopMessage()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

NoDesktopReport::NoDesktopReport() : previous_(qInstallMessageHandler(Hold)) {
  forward = previous_;
}

NoDesktopReport::~NoDesktopReport() {
  qInstallMessageHandler(previous_);
  for (qsizetype i = 0; i < heldLines.size(); ++i) {
    const QMessageLogContext none;
    if (forward) {
      forward(heldTypes[i], none, heldLines[i]);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(heldLines[i]));
    }
  }
  heldLines.clear();
  heldTypes.clear();
}

QString NoDesktopMessage() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  std::string cmd = "TireloCmd";
  if (!ec) {
    for (const fs::path& candidate :
         {self.parent_path() / "TireloCmd", self.parent_path().parent_path() / "cli/TireloCmd"}) {
      if (fs::is_regular_file(candidate, ec)) {
        cmd = candidate.lexically_normal().string();
        break;
      }
    }
  }
  return QStringLiteral(
             "Tirelo shows a window and needs a desktop session, but no display could be "
             "reached; TireloCmd converts without one, for example:\n  %1 film.srt sa film.smi")
      .arg(QString::fromStdString(cmd));
}

bool LoadQtTranslations(QTranslator& translator, const QLocale& locale) {
  return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace velmora
