#include "gui/previewform.h"

#include "core/text.h"
#include "gui/languageapply.h"
#include "gui/widgets.h"

namespace velmora {

Tpreviewform::Tpreviewform() {
  setObjectName(QStringLiteral("previewform"));
  UseWindowRole(this);
  setFont(FormFont());
  setAttribute(Qt::WA_QuitOnClose, false);
  // Open shows it beside the main window, whose keyboard focus stays where the user works:
  // Enter there converts next.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // An outer 274 × 192, given as the client area because that is the part Qt sizes: the
  // desktop adds its frame (4 pixels a side) and title bar (23) around it.
  resize(266, 165);
  move(23, 227);
  pre = new PlainTextView(this);
  pre->setObjectName(QStringLiteral("pre"));
  pre->setFocusPolicy(Qt::ClickFocus);
  OnResize(this, [this](int w, int h) { pre->setGeometry(0, 0, w, h); });
  ApplyDefaultTexts(this, LanguageWindow::Preview);
}

void Tpreviewform::Fill(const LineBuffer& lines, std::string_view caption,
                        const Encoding& encoding) {
  pre->SetText(DisplayText(lines, encoding));
  setWindowTitle(Display(caption));
}

}  // namespace velmora
