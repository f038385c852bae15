#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <string>

class QTranslator;

namespace velmora {

// Watches the application object connect to the display. Without one (a server, a shell over
// SSH) Qt would abort; instead the program says in one sentence that the window needs a
// desktop session, shows how TireloCmd converts without one, and ends with status 1. Qt's
// own start-up messages are held back meanwhile and passed on when the watch ends.
class NoDesktopReport {
 public:
  NoDesktopReport();
  ~NoDesktopReport();
  NoDesktopReport(const NoDesktopReport&) = delete;
  NoDesktopReport& operator=(const NoDesktopReport&) = delete;

 private:
  QtMessageHandler previous_;
};

// The sentence, with the console program found beside this one (installed) or in the build
// tree, or its bare name.
QString NoDesktopMessage();

// Loads Qt's own translations (file dialogs, Yes and No) for a language into translator;
// false when Qt has none for it.
bool LoadQtTranslations(QTranslator& translator, const QLocale& locale);

// Qt's own texts for the whole program (standard buttons, file dialogs) in a language: its
// translation where Qt has one, else Qt's English. Replaces the language chosen before.
void UseQtLanguage(const QLocale& locale);

// Whether Qt's own texts were last chosen in German (the desktop's or a language file's).
bool QtSpeaksGerman();
// The locale of the language the window speaks: the desktop's until a language file with a
// language's name was applied.
QLocale WindowLocale();

// The language a language file is written in, from its name: "English.lng", "Deutsch.lng",
// "French.lng" or "Français.lng" (the language's English or native name, in any case);
// nothing for any other name.
std::optional<QLocale::Language> LanguageOfFile(const std::string& path);

}  // namespace velmora
