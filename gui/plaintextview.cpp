/*
 * Shows a large read-only text with its own scrolling, selection and caret. SetText cuts overlong
 * lines and records each line's start offset in starts_. Later steps map between offsets, lines
 * and pixels through starts_ and the font's metrics; the vertical scroll bar counts lines and the
 * horizontal one counts pixels. Mouse and key handlers go through MoveCaret, which scrolls the
 * caret into sight and repaints.
 */
#include "gui/plaintextview.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace velmora {

namespace {
// Pixels left of the text at scroll 0, and the slack kept when scrolling to the caret.
constexpr int kMargin = 4;
}  // namespace

// Returns text with every line over kLongestLine characters cut to that length and marked with
// kContinues; shorter lines and the newlines stay as they were.
QString CutLongLines(QString text) {
  const int size = int(text.size());
  int start = 0;
  // Finds the first line that is too long; start passes size only when there is none, as for empty
  // text.
  while (start <= size) {
    int end = int(text.indexOf(QLatin1Char('\n'), start));
    if (end < 0) end = size;
    if (end - start > PlainTextView::kLongestLine) break;
    start = end + 1;
  }
  if (start > size) return text;  // no line to cut: no copy
  QString shown;
  shown.reserve(start);
  shown.append(QStringView(text).left(start));
  while (start <= size) {
    int end = int(text.indexOf(QLatin1Char('\n'), start));
    if (end < 0) end = size;
    int length = end - start;
    // A line of kLongestLine + 5 characters keeps its first kLongestLine, or one fewer when the
    // last of them is a high surrogate, and then kContinues.
    if (length > PlainTextView::kLongestLine) {
      length = PlainTextView::kLongestLine;
      // A character of two halves stays whole or goes.
      if (text[start + length - 1].isHighSurrogate()) --length;
      shown.append(QStringView(text).mid(start, length));
      shown.append(PlainTextView::kContinues);
    } else {
      shown.append(QStringView(text).mid(start, length));
    }
    // The text's last line had no newline and gets none.
    if (end < size) shown.append(QLatin1Char('\n'));
    start = end + 1;
  }
  return shown;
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
  text_ = CutLongLines(std::move(text));
  // starts_ holds each line's first offset in increasing order, which LineOf's binary search
  // needs: for "ab\ncd\n" it is {0, 3, 6}, with the last line empty.
  starts_.clear();
  starts_.push_back(0);
  const QChar* data = text_.constData();
  const int size = int(text_.size());
  int longest = 0;
  longestLine_ = 0;
  // The line with the most characters wins, and the first of equal ones is kept: in "ab\ncd\n"
  // both lines have two, so longestLine_ is 0.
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
  caret_ = anchor_ = 0;
  // Old positions may lie past the new text, so caret, anchor and scroll values start over before
  // the ranges are recomputed.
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

QString PlainTextView::SelectedText() const {
  const int from = std::min(caret_, anchor_);
  return text_.mid(from, std::max(caret_, anchor_) - from);
}

int PlainTextView::LineOf(int pos) const {
  return int(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
}

int PlainTextView::LineEnd(int line) const {
  return line + 1 < LineCount() ? starts_[size_t(line) + 1] - 1 : int(text_.size());
}

int PlainTextView::ColumnX(int line, int column) const {
  const int left = kMargin - horizontalScrollBar()->value();
  // The viewport x of the column's left edge: the width of the line's first column characters,
  // shifted by the horizontal scroll.
  return left + fontMetrics().horizontalAdvance(text_.mid(starts_[size_t(line)], column));
}

void PlainTextView::DrawLine(QPainter& p, int line, int x, int y) const {
  const int start = starts_[size_t(line)];
  p.drawText(x, y, text_.mid(start, LineEnd(line) - start));
}

int PlainTextView::PositionAt(const QPoint& point) const {
  // The vertical scroll value counts lines, so the row under the point is that value plus whole
  // line spacings, clamped into the text.
  const int line = std::clamp(
      verticalScrollBar()->value() + point.y() / fontMetrics().lineSpacing(), 0, LineCount() - 1);
  const int start = starts_[size_t(line)];
  // The column whose left edge is nearest: a binary search over the prefixes' widths.
  int lo = 0;
  int hi = LineEnd(line) - start;
  // lo ends as the largest column whose preceding character's middle lies at or left of the point,
  // so a click past half a character puts the caret after it.
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    const int left = ColumnX(line, mid - 1);
    const int right = ColumnX(line, mid);
    if ((left + right) / 2 <= point.x()) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return start + lo;
}

void PlainTextView::MoveCaret(int pos, bool extend) {
  // The position is clamped into the text, so keys can step past either end; without extend the
  // anchor follows and the selection disappears.
  caret_ = std::clamp(pos, 0, int(text_.size()));
  if (!extend) anchor_ = caret_;
  EnsureCaretVisible();
  viewport()->update();
}

void PlainTextView::EnsureCaretVisible() {
  const int line = LineOf(caret_);
  QScrollBar* v = verticalScrollBar();
  // Vertically this works in lines. Horizontally it works in pixels, and x already includes the
  // scroll value: x = 1 with kMargin 4 scrolls back by 3.
  if (line < v->value()) v->setValue(line);
  if (line >= v->value() + VisibleLines()) v->setValue(line - VisibleLines() + 1);
  QScrollBar* h = horizontalScrollBar();
  const int x = ColumnX(line, caret_ - starts_[size_t(line)]);
  if (x < kMargin) h->setValue(h->value() + x - kMargin);
  if (x > viewport()->width() - kMargin)
    h->setValue(h->value() + x - viewport()->width() + kMargin);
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
  // The vertical range lets the last line reach the bottom; the horizontal range lets the widest
  // line's right margin reach the viewport's right edge.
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
  const QFontMetrics fm = fontMetrics();
  const int lineHeight = fm.lineSpacing();
  const int first = verticalScrollBar()->value();
  const int last = std::min(LineCount(), first + viewport()->height() / lineHeight + 2);
  const int x = kMargin - horizontalScrollBar()->value();
  const int selFrom = std::min(caret_, anchor_);
  const int selTo = std::max(caret_, anchor_);
  for (int i = first; i < last; ++i) {
    const int top = (i - first) * lineHeight;
    // The baseline sits one pixel below the line's top, plus the font's ascent.
    const int y = top + 1 + fm.ascent();
    p.setPen(palette().color(QPalette::Text));
    DrawLine(p, i, x, y);
    const int start = starts_[size_t(i)];
    const int end = LineEnd(i);
    // The line takes part when the selection overlaps it or starts on its newline.
    if (selFrom < selTo && selFrom <= end && selTo > start) {
      // The selected part again, in the selection's colours; a selected line end shows as a
      // little room after the text.
      const int left = ColumnX(i, std::max(selFrom, start) - start);
      const int right = ColumnX(i, std::min(selTo, end) - start) +
                        (selTo > end && i + 1 < LineCount() ? fm.averageCharWidth() : 0);
      // The band is filled, then the line is drawn again clipped to the band, so only the selected
      // characters change colour.
      const QRect band(left, top, right - left, lineHeight);
      p.fillRect(band, palette().color(QPalette::Highlight));
      p.save();
      p.setClipRect(band);
      p.setPen(palette().color(QPalette::HighlightedText));
      DrawLine(p, i, x, y);
      p.restore();
    }
    // The caret shows only with focus, which is why both focus events repaint.
    if (hasFocus() && LineOf(caret_) == i) {
      const int cx = ColumnX(i, caret_ - start);
      p.setPen(palette().color(QPalette::Text));
      p.drawLine(cx, top, cx, top + lineHeight - 1);
    }
  }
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

void PlainTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // Shift-click extends the selection from the anchor; other buttons go to the base class.
  MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void PlainTextView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveCaret(PositionAt(event->position().toPoint()), true);
}

void PlainTextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void PlainTextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void PlainTextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = 0;
    MoveCaret(int(text_.size()), true);
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    // Without a selection the whole text: what the preview is there for.
    QApplication::clipboard()->setText(caret_ == anchor_ ? text_ : SelectedText());
    event->accept();
    return;
  }
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const int line = LineOf(caret_);
  const int column = caret_ - starts_[size_t(line)];
  // Up and down keep the column where the line is long enough.
  auto lineMove = [&](int to) {
    to = std::clamp(to, 0, LineCount() - 1);
    // A shorter target line puts the caret at its end: from column 5 onto a two-character line it
    // lands at column 2. Steps past the first or last line stop there.
    MoveCaret(std::min(starts_[size_t(to)] + column, LineEnd(to)), extend);
  };
  switch (event->key()) {
    case Qt::Key_Left:
      MoveCaret(caret_ - 1, extend);
      break;
    case Qt::Key_Right:
      MoveCaret(caret_ + 1, extend);
      break;
    case Qt::Key_Up:
      lineMove(line - 1);
      break;
    case Qt::Key_Down:
      lineMove(line + 1);
      break;
    case Qt::Key_PageUp:
      lineMove(line - VisibleLines());
      break;
    case Qt::Key_PageDown:
      lineMove(line + VisibleLines());
      break;
    case Qt::Key_Home:
      MoveCaret(control ? 0 : starts_[size_t(line)], extend);
      break;
    case Qt::Key_End:
      MoveCaret(control ? int(text_.size()) : LineEnd(line), extend);
      break;
    default:
      // Other keys go to the base class unaccepted.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace velmora
