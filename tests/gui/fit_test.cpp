// Every caption of the sync calculator and every prompt's title shows whole, in German and in
// English; the sync calculator's radio groups follow the main window's keyboard rule.

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QStyle>
#include <QTest>

#include "gui/platform/qtplatform.h"
#include "gui/syncform.h"
#include "lang/languagetable.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

std::string Languages(const std::string& name) {
  return std::string(VELMORA_LANGUAGES) + "/" + name;
}

class FitTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (std::string(GetParam()) != "built-in") form->ladespr(Languages(GetParam()));
  }
  Tsync& dlg() { return *form->sync; }
};

// A caption ends before what stands right of it on its line, with room to spare.
void ExpectLeftOf(const QWidget* caption, const QWidget* next) {
  EXPECT_LE(caption->geometry().right() + 4, next->x())
      << Str(caption->objectName()) << " runs into " << Str(next->objectName());
}

TEST_P(FitTest, SyncCalculatorShowsEveryTextWhole) {
  platform.modalActions.push_back([&] {
    Tsync& s = dlg();
    for (auto [label, edit] :
         {std::pair{s.Label1, s.int1}, {s.Label2, s.int2}, {s.Label4, s.ot1}, {s.Label5, s.ot2}}) {
      ExpectLeftOf(label, edit);
    }
    ExpectLeftOf(s.Label7, s.infps);
    ExpectLeftOf(s.Label8, s.ofps);
    ExpectLeftOf(s.Label9, s.oset);
    ExpectLeftOf(s.Label10, s.fkt);
    ExpectLeftOf(s.gb1, s.gb2);
    ExpectLeftOf(s.berbtn, s.okbtn);
    ExpectLeftOf(s.okbtn, s.clbtn);
    for (QWidget* w : s.findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&s) || w->parentWidget() == nullptr) continue;
      // Inside its parent, and as wide as its text wants.
      EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << Str(w->objectName());
      if (auto* b = qobject_cast<QPushButton*>(w)) {
        const QString caption = QString(b->text()).remove(QLatin1Char('&'));
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(caption) + 8)
            << Str(b->objectName());
      } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << Str(w->objectName());
      }
    }
    // A full hhmmss time with milliseconds fits its entry without scrolling.
    auto cursor = [](QLineEdit* e) { return e->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
    for (QLineEdit* edit : {s.int1, s.int2, s.ot1, s.ot2}) {
      edit->setText(QStringLiteral("000018.351"));
      edit->setCursorPosition(0);
      const int start = cursor(edit).left();
      edit->end(false);
      EXPECT_LT(cursor(edit).right(), edit->width()) << Str(edit->objectName());
      EXPECT_EQ(cursor(edit).left() - start, edit->fontMetrics().horizontalAdvance(edit->text()))
          << Str(edit->objectName());
    }
    QTest::keyClick(&s, Qt::Key_Escape);
  });
  QTest::mouseClick(form->syncbtn, Qt::LeftButton);
}

TEST_P(FitTest, PromptsAreWideEnoughForTheirTitles) {
  QPushButton* buttons[] = {form->fbtn, form->offbtn};
  QTest::mouseClick(form->md1, Qt::LeftButton);
  QTest::mouseClick(form->md2, Qt::LeftButton);
  for (QPushButton* b : {form->infrmbtn, form->frmbtn, buttons[0], buttons[1]}) {
    platform.inputAnswers.push_back(std::nullopt);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  ASSERT_EQ(platform.inputBoxes.size(), 4u);
  for (const auto& shown : platform.inputBoxes) {
    auto box = QtPlatform::MakeInputBox(shown.caption, shown.prompt, shown.text, nullptr);
    QFont bold = box->font();
    bold.setBold(true);
    // The title, and a title bar's icon and buttons beside it.
    EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 100)
        << shown.caption;
    EXPECT_GE(box->minimumWidth(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()))
        << shown.caption;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, FitTest,
                         ::testing::Values("built-in", "Deutsch.lng", "English.lng"));

TEST_F(WindowTest, SyncRadioGroupsAreOneTabStopAtTheirSelection) {
  platform.modalActions.push_back([&] {
    Tsync& s = *form->sync;
    s.int2->setFocus();
    QTest::keyClick(s.int2, Qt::Key_Tab);
    // The target group is reached at its selected button, "Sekunden".
    EXPECT_EQ(s.focusWidget(), s.osec);
    QTest::keyClick(s.osec, Qt::Key_Up);
    EXPECT_EQ(s.focusWidget(), s.ohms);
    EXPECT_TRUE(s.ohms->isChecked());
    EXPECT_TRUE(s.insec->isChecked());
    QTest::keyClick(s.ohms, Qt::Key_Up);  // round the group
    EXPECT_TRUE(s.osec->isChecked());
    QTest::keyClick(s.osec, Qt::Key_Down);
    EXPECT_TRUE(s.ohms->isChecked());
    // Shift+Tab back from the entries lands on the selection, now "hhmmss".
    s.ot1->setFocus();
    QTest::keyClick(s.ot1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.focusWidget(), s.ohms);
    QTest::keyClick(s.ohms, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.focusWidget(), s.int2);
    QTest::keyClick(&s, Qt::Key_Escape);
  });
  QTest::mouseClick(form->syncbtn, Qt::LeftButton);
  EXPECT_TRUE(form->sync->ohms->isChecked());
}

}  // namespace
}  // namespace velmora
