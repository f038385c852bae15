#pragma once

#include <QAbstractScrollArea>
#include <QPainter>
#include <QString>
#include <vector>

class QPainter;

namespace velmora {

// The text with every line longer than PlainTextView::kLongestLine cut there and marked.
QString CutLongLines(QString text);

// A read-only view of a long text, line by line, without wrapping. It keeps the text in one
// piece and an index of line starts and paints only the visible lines, so that files of
// hundreds of thousands of lines show at once (a text document would build a block per line).
// Text is selected as in an editor: with the mouse (Shift+click extends), with Shift and the
// cursor keys, Ctrl+A for all; Ctrl+C copies the selection, or the whole text without one.
class PlainTextView : public QAbstractScrollArea {
 public:
  // The longest line the view shows, in UTF-16 code units. The text layout sets glyphs
  // correctly up to some tens of thousands of characters a line and overlaps them beyond;
  // a line as long as this draws right and costs about 10 ms a paint (real SAMI files hold
  // one-line bodies of some 30 KB). A longer line is shown cut here, kContinues after it, so
  // that what is shown is what the file holds as far as it goes; a one-line file of many
  // megabytes opens and scrolls at once that way too. Nobody reads such a line to its end.
  static constexpr int kLongestLine = 32768;
  static constexpr QStringView kContinues = u"[…]";

  explicit PlainTextView(QWidget* parent = nullptr);

  // Lines are separated by "\n"; a final "\n" leaves an empty last line, as in an editor. A
  // line longer than kLongestLine is cut (see there): Text() and copying give what is shown.
  void SetText(QString text);
  const QString& Text() const { return text_; }
  int LineCount() const { return int(starts_.size()); }
  QString Line(int i) const;
  // The selected text ("\n" between lines); empty without a selection.
  QString SelectedText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void UpdateScrollBars();
  int VisibleLines() const;
  // Positions are indexes into the text; a line's end is the index of its "\n".
  int LineOf(int pos) const;
  int LineEnd(int line) const;
  int ColumnX(int line, int column) const;  // in the viewport, scrolled
  void DrawLine(QPainter& p, int line, int x, int y) const;
  int PositionAt(const QPoint& point) const;
  void MoveCaret(int pos, bool extend);
  void EnsureCaretVisible();

  QString text_;
  std::vector<int> starts_;
  int longestLine_ = -1;
  int widest_ = 0;
  int caret_ = 0;
  int anchor_ = 0;  // the other end of the selection
};

}  // namespace velmora
