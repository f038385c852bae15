/*
 * Renders the program's SVG resources into pixmaps of a requested size, registering the
 * compiled-in resources first.
 */
#include "gui/icons.h"

#include <QPainter>
#include <QSvgRenderer>

// Resources compiled into a static library are registered by hand.
static void InitResources() {
  // The static's initializer runs once, so repeated renders register the resources only the first
  // time.
  static const bool done = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)done;
}

namespace velmora {

namespace {

QPixmap Render(const QString& resource, QSize size) {
  InitResources();
  QSvgRenderer renderer(resource);
  QPixmap pixmap(size);
  // Starts transparent, so areas the picture leaves empty stay see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

}  // namespace

QPixmap ProgramIconPixmap(int size) {
  return Render(QStringLiteral(":/velmora/velmora.svg"), QSize(size, size));
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

QPixmap FlagPixmap(QSize size) {
  return Render(QStringLiteral(":/velmora/flag.svg"), size);
}

}  // namespace velmora
