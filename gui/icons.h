#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmora {

// The program's own icon (a blue speech bubble with a white triangle pointing right) at a size.
QPixmap ProgramIconPixmap(int size);
// The same picture at the sizes window managers ask for.
QIcon ProgramIcon();
// The small flag of the about box: black, red and gold bands.
QPixmap FlagPixmap(QSize size);

}  // namespace velmora
