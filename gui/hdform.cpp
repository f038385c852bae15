#include "gui/hdform.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTextDocument>

#include "core/text.h"
#include "gui/languageapply.h"
#include "gui/widgets.h"

namespace velmora {

Thdform::Thdform(std::string& outputHeader, std::function<Encoding()> textEncoding)
    : outputHeader_(outputHeader), textEncoding_(std::move(textEncoding)) {
  setObjectName(QStringLiteral("hdform"));
  setFont(FormFont());
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(482, 230);
  CentreOnDesktop(this, QSize(490, 257));
  hd = MakeMemo(this, "hd", false, false);
  hd->setTabChangesFocus(false);
  OnResize(this, [this](int w, int h) { hd->setGeometry(0, 0, w, h); });
  ApplyDefaultTexts(this, LanguageWindow::HeaderEditor);
}

void Thdform::FormShow() {
  shownBytes_ = outputHeader_;
  hd->setPlainText(DisplayText(outputHeader_, textEncoding_()));
  shownText_ = hd->document()->toRawText();
}

void Thdform::FormClose() {
  // toRawText keeps what toPlainText would turn into blanks (no-break spaces).
  if (hd->document()->toRawText() == shownText_) {
    outputHeader_ = shownBytes_;
    return;
  }
  typedUtf8_ = HeaderFromMemo(*hd);
  typed_ = true;
  StoreTyped();
}

void Thdform::FollowTextEncoding() {
  // A header set since (by the output format buttons) is no longer the typed one.
  if (typed_ && outputHeader_ == typedStored_) StoreTyped();
}

void Thdform::StoreTyped() {
  // A character the file's encoding cannot hold becomes "?".
  const Encoding encoding = textEncoding_();
  outputHeader_ =
      encoding.IsUtf8() ? typedUtf8_ : TextRecoder("UTF-8", encoding.name).Convert(typedUtf8_);
  typedStored_ = outputHeader_;
}

void Thdform::showEvent(QShowEvent* event) {
  // Only becoming visible reloads the memo, not a window manager restoring it.
  if (!event->spontaneous()) FormShow();
  QWidget::showEvent(event);
}

void Thdform::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

std::string HeaderFromMemo(const QPlainTextEdit& memo) {
  QString text = memo.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return text.toStdString();
}

}  // namespace velmora
