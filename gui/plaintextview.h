#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <vector>

namespace velmora {

// A read-only view of a long text, line by line, without wrapping. It keeps the text in one
// piece and an index of line starts and paints only the visible lines, so that files of
// hundreds of thousands of lines show at once (a text document would build a block per line).
class PlainTextView : public QAbstractScrollArea {
 public:
  explicit PlainTextView(QWidget* parent = nullptr);

  // Lines are separated by "\n"; a final "\n" leaves an empty last line, as in an editor.
  void SetText(QString text);
  const QString& Text() const { return text_; }
  int LineCount() const { return int(starts_.size()); }
  QString Line(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateScrollBars();
  int VisibleLines() const;

  QString text_;
  std::vector<int> starts_;
  int longestLine_ = -1;
  int widest_ = 0;
};

}  // namespace velmora
