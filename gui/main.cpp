#include <QApplication>
#include <QStyleFactory>
#include <csignal>

#include "cli/commandline.h"
#include "core/filesave.h"
#include "gui/icons.h"
#include "gui/mainform.h"
#include "gui/platform/qtplatform.h"
#include "gui/widgets.h"

int main(int argc, char** argv) {
  velmora::InstallSaveSignalHandlers();
  // A save into a FIFO whose reader went away must fail with a message, not end the window.
  ::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  // The window's geometry is fixed in pixels; one style everywhere keeps every caption in it.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setWindowIcon(velmora::ProgramIcon());

  velmora::QtPlatform platform;
  // Until the window names itself, errors are captioned with the program's own name.
  platform.SetApplicationTitle(velmora::ProgramTitle(argc > 0 ? argv[0] : "Tirelo"));
  velmora::HintTracker hints(platform);
  app.installEventFilter(&hints);

  velmora::TForm1 form(platform);
  form.FormCreate();
  // TODO(command-line mode): convert what the arguments name and end, like TireloCmd.
  form.CreateSecondaryForms();

  velmora::CentreOnDesktop(&form,
                           QSize(velmora::TForm1::kClientWidth + velmora::TForm1::kFrameWidth,
                                 velmora::TForm1::kClientHeight + velmora::TForm1::kFrameHeight));
  form.show();
  return app.exec();
}
