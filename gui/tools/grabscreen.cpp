// Saves the whole screen of the display it runs on as a PNG: grabscreen out.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2 || !app.primaryScreen()) {
    std::fprintf(stderr, "usage: grabscreen out.png\n");
    return 2;
  }
  QPixmap shot = app.primaryScreen()->grabWindow(0);
  return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
