// SubStation Alpha in the window: its own letter on both sides in German and in English, the
// head it brings, and dropped scripts. The conversion there and back is the format table's.
#include "core/formats/substation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/formats/subrip.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

constexpr int kSubStationCode = kSubStationFormat.code;

class SubStationWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  std::string FocusedName() {
    QWidget* w = QApplication::focusWidget();
    return w ? Str(w->objectName()) : "(none)";
  }
  void Alt(Qt::Key letter) {
    QWidget* w = QApplication::focusWidget();
    QTest::keyClick(w ? w : form.get(), letter, Qt::AltModifier);
  }
};

TEST_F(SubStationWindowTest, ItsLetterPicksItOnEachSideInBothLanguages) {
  for (const char* language : {"", VELMORA_LANGUAGES "/English.lng"}) {
    if (*language != 0) form->ladespr(language);
    QApplication::setActiveWindow(form.get());
    SCOPED_TRACE(*language != 0 ? "English" : "Deutsch");
    EXPECT_EQ(Str(Find<QRadioButton>("as1")->text()), "Su&bStation Alpha");
    // Another letter first: a shared letter starts over at its first button after one.
    form->inp->setFocus();
    Alt(Qt::Key_M);
    form->sr1->click();
    form->sa2->click();
    form->inp->setFocus();
    Alt(Qt::Key_B);
    EXPECT_EQ(FocusedName(), "as1");
    EXPECT_EQ(form->conv.settings.inputFormat, kSubStationCode);
    Alt(Qt::Key_B);
    EXPECT_EQ(FocusedName(), "as2");
    EXPECT_TRUE(Find<QRadioButton>("as1")->isChecked());
    EXPECT_EQ(form->conv.settings.outputFormat, kSubStationCode);
    // A script has a head: the header editor offers the built-in one.
    EXPECT_TRUE(form->hbtn->isEnabled());
    EXPECT_EQ(form->conv.settings.outputHeader, defaultSubStationHeader);
    Alt(Qt::Key_B);
    EXPECT_EQ(FocusedName(), "as1");
  }
}

TEST_F(SubStationWindowTest, DroppedScriptIsDetectedAndADroppedFileGetsTheScriptsName) {
  // A script dropped with SubRip chosen for output is read as a script.
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  const std::string script = dir.Write("film.ass", std::string(kSubStationSample));
  platform.ChooseFile(dir.Path("film.srt"), 1);
  ASSERT_TRUE(Drop({script}));
  EXPECT_TRUE(Find<QRadioButton>("as1")->isChecked());
  EXPECT_EQ(ReadFile(dir.Path("film.srt")),
            "1\r\n00:00:02,500 --> 00:00:05,000\r\nIs the ferry still running?\r\n\r\n"
            "2\r\n00:00:05,800 --> 00:00:08,200\r\nOnly until <i>nine</i>.\r\n\r\n"
            "3\r\n00:00:09,000 --> 00:00:11,750\r\n{\\an8}(horn sounds)\r\n\r\n"
            "4\r\n00:00:12,400 --> 00:00:15,900\r\nThen we'd better run.\r\nBoth laugh.\r\n\r\n");
  // With SubStation chosen for output, a dropped file is proposed under its name as a script.
  QTest::mouseClick(Find<QRadioButton>("as2"), Qt::LeftButton);
  platform.ChooseFile(dir.Path("again.ass"), kSubStationCode);
  ASSERT_TRUE(Drop({dir.Write("in.srt", kTenLineSubRip)}));
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("in.ass"));
  EXPECT_TRUE(ReadFile(dir.Path("again.ass")).starts_with("\xEF\xBB\xBF[Script Info]\r\n"));
}

}  // namespace
}  // namespace velmora
