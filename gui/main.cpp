#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QStyleFactory>
#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "core/tempfileregistry.h"
#include "gui/icons.h"
#include "gui/mainform.h"
#include "gui/openswitch.h"
#include "gui/platform/qtplatform.h"
#include "gui/startup.h"
#include "gui/widgets.h"
#include "lang/rememberedlanguage.h"

int main(int argc, char** argv) {
  velmora::InstallSaveSignalHandlers();
  // A save into a FIFO whose reader went away must fail with a message, not end the window.
  ::signal(SIGPIPE, SIG_IGN);
  // The command line is the program's alone, read before Qt could take "-reverse", "-style"
  // and its other switches out of it: both programs take the same arguments the same way.
  // Qt's own settings come from its environment variables (QT_QPA_PLATFORM, ...).
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  // Without a display Qt would abort; the program says what to do instead.
  std::optional<velmora::NoDesktopReport> noDesktop(std::in_place);
  QApplication app(qtArgc, qtArgv);
  noDesktop.reset();
  // Qt's own dialogs (file dialogs, Yes and No) speak the desktop's language.
  // A remembered language file chooses them again once the window applies it.
  velmora::UseQtLanguage(QLocale::system());
  // The window's geometry is fixed in pixels; one style everywhere keeps every caption in it.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setWindowIcon(velmora::ProgramIcon());
  // Ties the windows to velmora.desktop, whose icon and name a Wayland desktop then shows.
  QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));

  velmora::QtPlatform platform;
  // Until the window names itself, errors are captioned with the program's own name.
  platform.SetApplicationTitle(velmora::ProgramTitle(argc > 0 ? argv[0] : "Tirelo"));
  const std::string programFolder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  platform.SetSettingsFolders({programFolder, velmora::UserConfigFolder(),
                               velmora::IsInstalledProgramFolder(programFolder)});
  velmora::HintTracker hints(platform);
  app.installEventFilter(&hints);

  // The desktop entry's switch; what remains is the conversion command line.
  const std::optional<std::string> openFile = velmora::TakeOpenSwitch(args);

  velmora::TForm1 form(platform);
  // A command line converts during start-up and ends the program before the window shows.
  if (std::optional<int> status = form.Start(args)) return *status;

  velmora::CentreOnDesktop(
      &form, form.size() + QSize(velmora::TForm1::kFrameWidth, velmora::TForm1::kFrameHeight));
  form.show();
  if (openFile && !openFile->empty()) {
    // Once the window is on screen, so that an error box has it to stand on.
    QMetaObject::invokeMethod(
        &form, [&] { form.OpenFile(*openFile); }, Qt::QueuedConnection);
  }
  return app.exec();
}
