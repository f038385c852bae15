/*
 * Holds Qt's start-up messages back while the application reaches the display, and on a fatal one
 * prints a sentence pointing to the console converter and exits with status 1. It also installs
 * Qt's translation for a chosen language, keeps that language for WindowLocale and QtSpeaksGerman,
 * and reads a language from a language file's name.
 */
#include "gui/startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

// Types and texts are appended in step, so index i in both lists is one message; the destructor
// replays them by that index.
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
  // _Exit skips destructors and atexit handlers, so the report's destructor never replays the held
  // messages after this.
  std::_Exit(1);
}

}  // namespace

NoDesktopReport::NoDesktopReport() : previous_(qInstallMessageHandler(Hold)) {
  forward = previous_;
}

NoDesktopReport::~NoDesktopReport() {
  // Restored before the replay, so anything the forwarded handler logs goes to it and not back
  // into the held lists; each replayed message has an empty context.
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
  // Where /proc is missing, or neither candidate exists, the message keeps the bare name
  // "TireloCmd".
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
  // Searches Qt's translations folder for "qtbase_" plus the locale's language names, such as
  // qtbase_de for German.
  return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

namespace {
QLocale::Language qtLanguage = QLocale::AnyLanguage;
}  // namespace

bool QtSpeaksGerman() {
  return qtLanguage == QLocale::German;
}

QLocale WindowLocale() {
  return qtLanguage == QLocale::AnyLanguage ? QLocale::system() : QLocale(qtLanguage);
}

void UseQtLanguage(const QLocale& locale) {
  // Recorded even when Qt has no translation, so WindowLocale follows the choice while Qt's texts
  // stay English.
  qtLanguage = locale.language();
  // The file dialogs' type names follow the default locale.
  QLocale::setDefault(locale.language() == QLocale::system().language()
                          ? QLocale::system()
                          : QLocale(locale.language()));
  // One translator for the program's life: the application keeps a pointer to it.
  static QTranslator* current = nullptr;
  // Removed from the application before it is deleted, since the application holds a pointer to
  // it.
  if (current) {
    QCoreApplication::removeTranslator(current);
    delete current;
    current = nullptr;
  }
  auto* translator = new QTranslator();
  if (!LoadQtTranslations(*translator, locale)) {
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
  current = translator;
}

std::optional<QLocale::Language> LanguageOfFile(const std::string& path) {
  // completeBaseName drops only the last suffix: "Français.lng" gives "Français".
  const QString name = QFileInfo(QFile::decodeName(path.c_str())).completeBaseName();
  if (name.isEmpty()) return std::nullopt;
  // Starting at C + 1 skips AnyLanguage and C; the first language whose English or native name
  // matches wins, so "deutsch" finds German by its native name "Deutsch".
  for (int i = QLocale::C + 1; i <= QLocale::LastLanguage; ++i) {
    const auto language = static_cast<QLocale::Language>(i);
    if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0 ||
        QLocale(language).nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0) {
      return language;
    }
  }
  return std::nullopt;
}

}  // namespace velmora
