#include "gui/previewform.h"

#include "gui/widgets.h"

namespace velmora {

Tpreviewform::Tpreviewform() {
  setObjectName(QStringLiteral("previewform"));
  setWindowTitle(QStringLiteral("Vorschau der geöffneten Datei"));
  setFont(FormFont());
  setAttribute(Qt::WA_QuitOnClose, false);
  // Outer 274 × 192 with the frame of the original look; the client area is what we size.
  resize(266, 165);
  move(23, 227);
  pre = MakeMemo(this, "pre", false, true);
  pre->setFocusPolicy(Qt::ClickFocus);
  // A plain-text view lays out only what is visible, so a file of many megabytes shows at once.
  pre->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  OnResize(this, [this](int w, int h) { pre->setGeometry(0, 0, w, h); });
}

void Tpreviewform::Fill(std::string_view text, std::string_view caption) {
  pre->setPlainText(DisplayText(text));
  setWindowTitle(Display(caption));
}

}  // namespace velmora
