// The preview's line view: selecting with the keyboard and the mouse, and copying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

#include "gui/plaintextview.h"

namespace velmora {
namespace {

std::string Str(const QString& s) {
  return s.toStdString();
}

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
  // 5 MB on one line, made here: digits, then a marked end.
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
  EXPECT_EQ(Str(view.SelectedText()), "DE");
  // The end is in view: a click just left of the caret lands in the marked end.
  QWidget* viewport = view.viewport();
  const int cell = view.fontMetrics().averageCharWidth();
  const int endX = viewport->width() - 4 - cell;  // the caret stands near the right edge
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(endX - 40 * cell, 8));
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(endX + 2 * cell, 8));
  const std::string selected = Str(view.SelectedText());
  EXPECT_GE(selected.size(), 30u);
  EXPECT_LE(selected.size(), 50u);
  EXPECT_EQ(selected.substr(selected.size() - 4), "ENDE");
  // And what is in view is drawn.
  const QImage shot = viewport->grab().toImage();
  int dark = 0;
  for (int x = 0; x < shot.width(); ++x) {
    for (int y = 0; y < view.fontMetrics().lineSpacing(); ++y)
      dark += qGray(shot.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 20);
}

}  // namespace
}  // namespace velmora
