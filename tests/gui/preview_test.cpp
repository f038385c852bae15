// The preview's line view: selecting with the keyboard and the mouse, and copying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

#include "gui/plaintextview.h"
#include "gui/previewform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

class PreviewView : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(300, 200);
    view.SetText(QStringLiteral("first line\nsecond\nthird line here"));
    view.show();
    view.setFocus();
  }
  std::string Copied() {
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    return Str(QApplication::clipboard()->text());
  }
  // The point in the viewport of a column of a line (the view is not scrolled).
  QPoint At(int line, int column) {
    const QFontMetrics fm = view.fontMetrics();
    const QString text = view.Line(line).left(column);
    return {4 + fm.horizontalAdvance(text), line * fm.lineSpacing() + fm.lineSpacing() / 2};
  }
  PlainTextView view;
};

TEST_F(PreviewView, CopiesTheWholeTextWithoutASelection) {
  EXPECT_EQ(Copied(), "first line\nsecond\nthird line here");
}

TEST_F(PreviewView, ShiftAndTheCursorKeysSelect) {
  struct Case {
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    std::string selected;
  } cases[] = {
      {{{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, "fi"},
      {{{Qt::Key_End, Qt::ShiftModifier}}, "first line"},
      {{{Qt::Key_Down, Qt::ShiftModifier}}, "first line\n"},
      // Down keeps the column; the short second line ends the caret at its end.
      {{{Qt::Key_End, Qt::NoModifier}, {Qt::Key_Down, Qt::ShiftModifier}}, "\nsecond"},
      {{{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}},
       "second\nthird line here"},
      // Moving without Shift drops the selection.
      {{{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::NoModifier}}, ""},
      {{{Qt::Key_A, Qt::ControlModifier}}, "first line\nsecond\nthird line here"},
  };
  for (const auto& c : cases) {
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    for (const auto& [key, modifiers] : c.keys) QTest::keyClick(&view, key, modifiers);
    EXPECT_EQ(Str(view.SelectedText()), c.selected);
    if (!c.selected.empty()) {
      EXPECT_EQ(Copied(), c.selected);
    }
  }
}

TEST_F(PreviewView, MouseSelectsByDraggingAndShiftClick) {
  QWidget* viewport = view.viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, At(0, 6));
  QTest::mouseMove(viewport, At(1, 3));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, At(1, 3));
  EXPECT_EQ(Str(view.SelectedText()), "line\nsec");
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, At(2, 5));
  EXPECT_EQ(Str(view.SelectedText()), "line\nsecond\nthird");
  EXPECT_EQ(Copied(), "line\nsecond\nthird");
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, At(2, 0));
  EXPECT_EQ(Str(view.SelectedText()), "");
}

// A one-line SAMI body of some 30 KB, as real tools write: laid out as the font sets it, so a
// click lands on the character drawn there ("Wört" is no "Wort" with glyphs run together).
TEST_F(PreviewView, LineOfTensOfKilobytesIsLaidOutAsTheFontSetsIt) {
  QString line;
  while (line.size() < 30000) line += QStringLiteral("<P Class=KRCC>Wort iiii WWWW Wört ");
  view.SetText(line);
  // A pixel inside each edge, away from the rounding between two characters.
  const QPoint from = At(0, 11) + QPoint(1, 0);
  const QPoint to = At(0, 31) - QPoint(1, 0);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
  EXPECT_EQ(Str(view.SelectedText()), Str(line.mid(11, 20)));
}

TEST(PreviewLongLine, OneLineOfMegabytesScrollsSelectsAndPaintsAtItsEnd) {
  // 5 MB on one line, made here: digits, then a marked end, which the cut leaves out.
  QString text;
  for (int i = 0; i < 500000; ++i) text += QStringLiteral("0123456789");
  text += QStringLiteral("ENDE");
  PlainTextView view;
  view.resize(300, 200);
  view.SetText(text);
  view.show();
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_End);
  QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Str(view.SelectedText()), "…]");
  // The end is in view: a click left of the caret lands in the digits before the mark.
  QWidget* viewport = view.viewport();
  const int cell = view.fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int endX = viewport->width() - 4 - cell;  // the caret stands near the right edge
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(endX - 40 * cell, 8));
  QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
  const std::string selected = Str(view.SelectedText());
  EXPECT_GE(selected.size(), 30u);
  EXPECT_LE(selected.size(), 50u);
  EXPECT_EQ(selected.substr(selected.size() - 10), "34567[…]");  // 32,768 digits
  // And what is in view is drawn.
  const QImage shot = viewport->grab().toImage();
  int dark = 0;
  for (int x = 0; x < shot.width(); ++x) {
    for (int y = 0; y < view.fontMetrics().lineSpacing(); ++y)
      dark += qGray(shot.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 20);
}

// A line longer than the view draws right is shown cut, marked "[…]"; what is shown is what
// Text(), a selection and copying give. A character of two halves is never split.
TEST(PreviewLongLine, LineBeyondTheLimitIsShownCutAndMarked) {
  const int limit = PlainTextView::kLongestLine;
  const QString mark = PlainTextView::kContinues.toString();
  const QString a(limit, QLatin1Char('a'));
  const QString clef = QStringLiteral("\U0001D11E");  // two UTF-16 units
  const struct {
    const char* what;
    QString text;
    QString shown;
  } cases[] = {
      {"up to the limit as it is", a + QStringLiteral("\nb"), a + QStringLiteral("\nb")},
      {"one more is cut", QStringLiteral("x\n") + a + QStringLiteral("b\ny"),
       QStringLiteral("x\n") + a + mark + QStringLiteral("\ny")},
      {"the last line too, a final line end kept", a + a + QStringLiteral("\n"),
       a + mark + QStringLiteral("\n")},
      {"a pair across the cut goes whole", a.left(limit - 1) + clef + QStringLiteral("b"),
       a.left(limit - 1) + mark},
      {"a pair before it stays", a.left(limit - 2) + clef + QStringLiteral("b"),
       a.left(limit - 2) + clef + mark},
  };
  PlainTextView view;
  for (const auto& c : cases) {
    view.SetText(c.text);
    EXPECT_TRUE(view.Text() == c.shown) << c.what;
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.SelectedText() == c.shown) << c.what;
  }
}

// In the window: a cue of 68 KB on one line, as a SAMI body in one line holds, is shown cut in
// the preview and copied as shown, but the file and its conversion keep the whole line.
TEST_F(WindowTest, PreviewShowsALongLineCutAndTheConversionKeepsItWhole) {
  std::string line;
  while (line.size() < 68000) line += "<i>Wort</i> iiii WWWW Wört ";
  const std::string text = "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + line + "\r\n\r\n";
  const std::string source = dir.Write("long.srt", text);
  Open(source);
  PlainTextView* pre = form->previewform->pre;
  ASSERT_TRUE(form->previewform->isVisible());
  const QString shown = pre->Line(2);
  EXPECT_EQ(shown.size(), PlainTextView::kLongestLine + PlainTextView::kContinues.size());
  EXPECT_TRUE(shown.endsWith(PlainTextView::kContinues));
  EXPECT_TRUE(QString::fromStdString(line).startsWith(shown.chopped(3)));

  QTest::mouseClick(pre->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QApplication::clipboard()->clear();
  QTest::keyClick(pre, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(copied == pre->Text());
  EXPECT_TRUE(copied.contains(shown));

  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("whole.srt"), 1);
  ClickConvert();
  EXPECT_EQ(ReadFile(dir.Path("whole.srt")), text);
  EXPECT_EQ(ReadFile(source), text);
}

}  // namespace
}  // namespace velmora
