#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QLocale;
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

}  // namespace velmora
