// The preview's line view: selecting with the keyboard and the mouse, and copying.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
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

}  // namespace
}  // namespace velmora
