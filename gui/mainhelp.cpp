// Help: the help file with the desktop's viewer, else the same pages in a browser, else a box
// that says where they are.

#include "gui/mainhelp.h"

#include <QCoreApplication>
#include <QFile>
#include <filesystem>

#include "core/text.h"
#include "gui/languageapply.h"
#include "gui/mainform.h"
#include "gui/startup.h"

namespace velmora {

std::string HtmlHelpPath(const std::string& programFolder) {
  namespace fs = std::filesystem;
  // Installed: <prefix>/lib/velmora and <prefix>/share/doc/velmora/html. The build puts a
  // copy beside the program.
  const fs::path installed =
      (fs::path(programFolder) / "../../share/doc/velmora/html/index.html").lexically_normal();
  const fs::path built = fs::path(programFolder) / "help/index.html";
  std::error_code ec;
  if (!fs::exists(installed, ec) && fs::exists(built, ec)) return built.string();
  return installed.string();
}

std::string HelpMissingMessage(const std::string& htmlHelp, bool german) {
  if (german) {
    return "Die Hilfe kann nicht angezeigt werden: Für Hilfe.chm ist kein Betrachter installiert "
           "(etwa xchm), und die Hilfe als Webseiten kann nicht geöffnet werden. Sie liegt "
           "hier:\n" +
           ToUtf8ForDisplay(htmlHelp);
  }
  return "Help cannot be shown: no viewer for Hilfe.chm is installed (such as xchm), and the "
         "help as web pages cannot be opened. It is here:\n" +
         ToUtf8ForDisplay(htmlHelp);
}

void TForm1::Button3Click() {
  const std::string folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  // A fresh desktop has no viewer for the help file; the same pages open in a browser. A
  // launcher can be there and still fail (no browser behind it): the next one is tried, and
  // when none opens the pages the box says where they are.
  const std::string chm = folder + "/Hilfe.chm";
  const std::string html = HtmlHelpPath(folder);
  if (platform_.CanOpenWithDesktop(chm) && platform_.OpenWithLaunchers(chm)) return;
  if (platform_.OpenWithLaunchers(html)) return;
  platform_.MessageBox(HelpMissingMessage(html, QtSpeaksGerman()),
                       ToUtf8ForDisplay(platform_.ApplicationTitle()), MessageIcon::Information,
                       MessageButtons::Ok);
}

}  // namespace velmora
