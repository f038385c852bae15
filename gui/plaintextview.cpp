#include "gui/plaintextview.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace velmora {

namespace {
constexpr int kMargin = 4;
}

PlainTextView::PlainTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  SetText(QString());
}

void PlainTextView::SetText(QString text) {
  text_ = std::move(text);
  starts_.clear();
  starts_.push_back(0);
  const QChar* data = text_.constData();
  const int size = int(text_.size());
  int longest = 0;
  longestLine_ = 0;
  for (int i = 0; i < size; ++i) {
    if (data[i] == QLatin1Char('\n')) {
      if (i - starts_.back() > longest) {
        longest = i - starts_.back();
        longestLine_ = int(starts_.size()) - 1;
      }
      starts_.push_back(i + 1);
    }
  }
  if (size - starts_.back() > longest) longestLine_ = int(starts_.size()) - 1;
  widest_ = -1;  // measured when the scroll bars are set
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

QString PlainTextView::Line(int i) const {
  if (i < 0 || i >= LineCount()) return {};
  const int start = starts_[size_t(i)];
  const int end = i + 1 < LineCount() ? starts_[size_t(i) + 1] - 1 : int(text_.size());
  return text_.mid(start, end - start);
}

int PlainTextView::VisibleLines() const {
  return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

void PlainTextView::UpdateScrollBars() {
  if (widest_ < 0) {
    // The line with the most characters stands for the widest; with a proportional font a
    // shorter line can be a little wider, which the margin absorbs.
    const QFontMetrics fm = fontMetrics();
    widest_ = fm.horizontalAdvance(Line(longestLine_)) + 2 * kMargin + fm.averageCharWidth();
  }
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, std::max(0, LineCount() - visible));
  v->setPageStep(visible);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, widest_ - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void PlainTextView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setPen(palette().color(QPalette::Text));
  const QFontMetrics fm = fontMetrics();
  const int lineHeight = fm.lineSpacing();
  const int first = verticalScrollBar()->value();
  const int last = std::min(LineCount(), first + viewport()->height() / lineHeight + 2);
  const int x = kMargin - horizontalScrollBar()->value();
  int y = 1 + fm.ascent();
  for (int i = first; i < last; ++i, y += lineHeight) p.drawText(x, y, Line(i));
}

void PlainTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void PlainTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    widest_ = -1;
    UpdateScrollBars();
  }
}

void PlainTextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    // Without a selection of its own the view copies its whole text.
    QApplication::clipboard()->setText(text_);
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Home:
      verticalScrollBar()->setValue(0);
      break;
    case Qt::Key_End:
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace velmora
