// The formats beyond the window's seven rows, in the list on the row below them: chosen with
// the arrow keys, type-ahead, accelerators, the list's popup and the mouse, each choice the
// format's own handler with the window's state to show it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "tests/gui/window_test.h"

namespace velmora {
namespace {

class FormatListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.FormCreate();
    form.CreateSecondaryForms();
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.moreList1 && form.moreList2);
  }

  QWidget* Focused() { return QApplication::focusWidget(); }
  std::string FocusedName() { return Focused() ? Str(Focused()->objectName()) : "(none)"; }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused() ? Focused() : &form, key, modifiers);
  }
  static int32_t CodeOf(std::string_view key) {
    for (const FormatInfo& f : SixteenFormats()) {
      if (f.identity.key == key) return f.code;
    }
    return 0;
  }
  const FormatInfo& Row(int32_t code) const { return rows[static_cast<size_t>(code - 1)]; }

  // What the user sees once a format is chosen on a side: its handler ran (the setting, the
  // sample, the frame-rate and header buttons as its row says), and the list shows it beside a
  // checked indicator with every row unchecked, or a row is checked and the indicator not.
  void ExpectChosen(int side, int32_t code) {
    SCOPED_TRACE("side " + std::to_string(side) + " code " + std::to_string(code));
    const FormatInfo& row = Row(code);
    QButtonGroup* group = side == 1 ? form.inputFormats : form.outputFormats;
    QRadioButton* more = side == 1 ? form.more1 : form.more2;
    QComboBox* list = side == 1 ? form.moreList1 : form.moreList2;
    EXPECT_EQ(side == 1 ? form.conv.settings.inputFormat : form.conv.settings.outputFormat, code);
    EXPECT_EQ(Str((side == 1 ? form.inp : form.outp)->toPlainText()),
              Str(DisplayText(row.identity.sample)));
    if (side == 1) {
      EXPECT_EQ(form.infrmbtn->isEnabled(), row.identity.countsFrames);
    } else {
      EXPECT_EQ(form.frmbtn->isEnabled(), row.identity.countsFrames);
      EXPECT_EQ(form.hbtn->isEnabled(), row.writing.header);
    }
    ASSERT_NE(group->checkedButton(), nullptr);
    EXPECT_EQ(group->checkedId(), code);
    const bool listed = code > TForm1::kFormatRows;
    EXPECT_EQ(more->isChecked(), listed);
    int checkedRows = 0;
    for (QAbstractButton* b : group->buttons().mid(0, TForm1::kFormatRows)) {
      checkedRows += b->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(checkedRows, listed ? 0 : 1);
    if (listed) {
      EXPECT_EQ(Str(list->currentText()), Str(WithoutAccelerator(Display(row.identity.caption))));
      EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);  // the group's tab stop
    } else {
      EXPECT_EQ(list->focusPolicy(), Qt::ClickFocus);
    }
  }

  // Opens a list's popup with a click, as the user does, and returns its view.
  QAbstractItemView* OpenWithMouse(QComboBox* list) {
    QTest::mouseClick(list, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));
    // A release right after the popup opened is the opening click's own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    return list->view();
  }

  // The seventh row's button on a side.
  QRadioButton* Seventh(int side) {
    return static_cast<QRadioButton*>(
        (side == 1 ? form.inputFormats : form.outputFormats)->buttons()[TForm1::kFormatRows - 1]);
  }

  const std::vector<FormatInfo> rows = SixteenFormats();
  ScriptedPlatform platform;
  TForm1 form{platform, rows};
};

TEST_F(FormatListTest, ArrowKeysGoFromTheRowsIntoTheListAndRound) {
  QTest::mouseClick(Seventh(2), Qt::LeftButton);
  ASSERT_EQ(FocusedName(), "tt2");
  const struct {
    Qt::Key key;
    const char* focused;
    int32_t chosen;
  } steps[] = {
      {Qt::Key_Down, "moreList2", 8},   {Qt::Key_Down, "moreList2", 9},
      {Qt::Key_Right, "moreList2", 10}, {Qt::Key_Up, "moreList2", 9},
      {Qt::Key_Left, "moreList2", 8},   {Qt::Key_Up, "tt2", 7},
      {Qt::Key_Up, "as2", 6},           {Qt::Key_Down, "tt2", 7},
      {Qt::Key_Down, "moreList2", 8},
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_EQ(FocusedName(), s.focused);
    ExpectChosen(2, s.chosen);
  }
  // Round the end of the list to the first row, and back from it to the list's last entry.
  QTest::keyClick(form.moreList2, Qt::Key_End);
  ExpectChosen(2, 16);
  Key(Qt::Key_Down);
  EXPECT_EQ(FocusedName(), "sr2");
  ExpectChosen(2, 1);
  Key(Qt::Key_Up);
  EXPECT_EQ(FocusedName(), "moreList2");
  ExpectChosen(2, 16);
  // The input side is untouched.
  ExpectChosen(1, 1);
}

TEST_F(FormatListTest, TabReachesTheSideAtItsChoice) {
  // While a row is chosen, the list is no tab stop.
  form.outp->setFocus();
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "sa2");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "hbtn");
  // Once its entry is, the list is the side's only one.
  Seventh(2)->setFocus();
  Key(Qt::Key_Down);
  ASSERT_EQ(FocusedName(), "moreList2");
  form.outp->setFocus();
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "moreList2");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "frmbtn");  // the entry counts frames
  Key(Qt::Key_Backtab);
  Key(Qt::Key_Backtab);
  EXPECT_EQ(FocusedName(), "outp");
}

TEST_F(FormatListTest, TypeAheadChoosesAnEntry) {
  Seventh(1)->setFocus();
  Key(Qt::Key_Down);
  ASSERT_EQ(FocusedName(), "moreList1");
  const struct {
    const char* typed;
    const char* key;
  } cases[] = {
      {"c", "ce"},  // Cedar
      {"g", "gm"},  // Gamma, the first of two
      {"g", "gr"},  // the same letter again moves on to Grove
      {"w", "wr"},  // no row's letter: the list's own search
  };
  for (const auto& c : cases) {
    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a new search, not a longer one
    QTest::keyClicks(form.moreList1, QString::fromLatin1(c.typed));
    ExpectChosen(1, CodeOf(c.key));
  }
  ExpectChosen(2, 4);
}

TEST_F(FormatListTest, AcceleratorsReachTheEntriesAfterTheRowsOfTheirSide) {
  form.inp->setFocus();
  // A letter of a listed format alone: the input list, then the output list.
  Key(Qt::Key_Q, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), "moreList1");
  ExpectChosen(1, CodeOf("ql"));
  EXPECT_TRUE(form.infrmbtn->isEnabled());  // made from MicroDVD
  Key(Qt::Key_Down);
  Key(Qt::Key_Up);
  Key(Qt::Key_Q, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), "moreList2");
  ExpectChosen(2, CodeOf("ql"));
  ExpectChosen(1, CodeOf("ql"));

  // "W" is WebVTT's row and Wren's entry on both sides: in the order the eye reads them.
  const struct {
    const char* focused;
    int side;
    int32_t chosen;
  } shared[] = {
      {"vt1", 1, 5}, {"moreList1", 1, CodeOf("wr")}, {"vt2", 2, 5}, {"moreList2", 2, CodeOf("wr")},
      {"vt1", 1, 5},
  };
  for (const auto& s : shared) {
    Key(Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(FocusedName(), s.focused);
    ExpectChosen(s.side, s.chosen);
  }
  // "G" twice on a side: Gamma, then Grove.
  Key(Qt::Key_G, Qt::AltModifier);
  ExpectChosen(1, CodeOf("gm"));
  Key(Qt::Key_G, Qt::AltModifier);
  ExpectChosen(1, CodeOf("gr"));
}

TEST_F(FormatListTest, PopupChoosesWithMouseAndKeyboard) {
  // A click opens the list, a click on an entry chooses its format.
  QAbstractItemView* view = OpenWithMouse(form.moreList1);
  const QModelIndex yarrow = view->model()->index(1, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(yarrow).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
  ExpectChosen(1, CodeOf("ya"));
  EXPECT_EQ(FocusedName(), "moreList1");

  // A click on a row leaves the list showing the entry; a click on the indicator takes it again.
  QTest::mouseClick(form.md1, Qt::LeftButton);
  ExpectChosen(1, 3);
  EXPECT_EQ(Str(form.moreList1->currentText()), "Yarrow script");
  QTest::mouseClick(form.more1, Qt::LeftButton);
  ExpectChosen(1, CodeOf("ya"));
  QTest::mouseClick(form.more1, Qt::LeftButton);  // a click on the chosen one changes nothing
  ExpectChosen(1, CodeOf("ya"));

  // From the keyboard: Alt+Down opens it, type-ahead and the arrows move in it, Enter chooses
  // there (the window's default button does not take it), Escape closes without a choice.
  Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
  QTest::keyClicks(view, QStringLiteral("n"));
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
  ExpectChosen(1, CodeOf("gm"));
  EXPECT_TRUE(platform.dialogs.empty());
  Key(Qt::Key_F4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
  QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
  ExpectChosen(1, CodeOf("gm"));

  // The output side's list, with a header and frames of the entry's own.
  view = OpenWithMouse(form.moreList2);
  const QModelIndex cedar = view->model()->index(7, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cedar).center());
  ExpectChosen(2, CodeOf("ce"));
  ExpectChosen(1, CodeOf("gm"));
}

}  // namespace
}  // namespace velmora
