// The main window at the keyboard: Tab and the arrow keys in the two format groups, and the
// accelerators, sent as key presses to the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/formats/sami.h"
#include "core/formats/substation.h"
#include "core/formats/ttml.h"
#include "core/formats/webvtt.h"
#include "gui/hdform.h"
#include "gui/previewform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// A window test at the keyboard: the window active, keys sent to the focused control.
template <typename Base>
class AtTheKeyboard : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    QApplication::setActiveWindow(this->form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(this->form.get()));
  }
  QWidget* Focused() { return QApplication::focusWidget(); }
  std::string FocusedName() { return Focused() ? Str(Focused()->objectName()) : "(none)"; }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused() ? Focused() : this->form.get(), key, modifiers);
  }
};

class KeyboardTest : public AtTheKeyboard<WindowTest> {
 protected:
  void Alt(Qt::Key letter) { Key(letter, Qt::AltModifier); }
  // A letter of its own presses its button, after the short press it shows.
  void AltPresses(Qt::Key letter, size_t dialogsAfter) {
    Alt(letter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform.dialogs.size() == dialogsAfter; }));
  }
};

TEST_F(KeyboardTest, TabEntersEachGroupAtItsSelectedButton) {
  form->inp->setFocus();
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "sr1");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "Button2");  // the other input buttons are no tab stops
  Key(Qt::Key_Backtab);
  EXPECT_EQ(FocusedName(), "sr1");

  // The output group starts with SAMI selected, although SubRip comes first in its order.
  form->Button5->setFocus();
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "encodingChoice");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "outp");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "sa2");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "hbtn");  // the frame rate button is disabled

  // A selection the program makes (format detection) moves the tab stop too.
  Open(dir.Write("film.sub", Sample(2)));
  ASSERT_TRUE(form->sv1->isChecked());
  form->inp->setFocus();
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedName(), "sv1");
}

TEST_F(KeyboardTest, SpaceOnTheTabStopChangesNothing) {
  form->inp->setFocus();
  Key(Qt::Key_Tab);
  ASSERT_EQ(FocusedName(), "sr1");
  Key(Qt::Key_Space);
  EXPECT_TRUE(form->sr1->isChecked());
  EXPECT_EQ(form->conv.settings.inputFormat, 1);
}

TEST_F(KeyboardTest, ArrowKeysSelectRoundTheGroup) {
  form->sa2->setFocus();
  const struct {
    Qt::Key key;
    const char* selected;
    int outputFormat;
  } steps[] = {
      {Qt::Key_Down, "vt2", 5},     {Qt::Key_Down, "as2", kSubStationFormat.code},
      {Qt::Key_Down, "tt2", kTtml}, {Qt::Key_Down, "sr2", 1},
      {Qt::Key_Down, "sv2", 2},     {Qt::Key_Right, "md2", 3},
      {Qt::Key_Up, "sv2", 2},       {Qt::Key_Left, "sr2", 1},
      {Qt::Key_Up, "tt2", kTtml},   {Qt::Key_Up, "as2", kSubStationFormat.code},
      {Qt::Key_Up, "vt2", 5},       {Qt::Key_Up, "sa2", 4},
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_EQ(FocusedName(), s.selected);
    EXPECT_TRUE(Find<QRadioButton>(s.selected)->isChecked()) << s.selected;
    // The handler ran: format, sample and the buttons that depend on it.
    EXPECT_EQ(form->conv.settings.outputFormat, s.outputFormat) << s.selected;
    EXPECT_EQ(form->frmbtn->isEnabled(), s.outputFormat == 3) << s.selected;
    EXPECT_EQ(Str(form->outp->toPlainText()), Str(DisplayText(Sample(s.outputFormat))));
  }
  // The input group is untouched, and the arrows never leave a group.
  EXPECT_TRUE(form->sr1->isChecked());
  form->sr1->setFocus();
  Key(Qt::Key_Up);
  EXPECT_EQ(FocusedName(), "tt1");  // the last row
  EXPECT_EQ(form->conv.settings.inputFormat, kTtml);
  EXPECT_TRUE(form->sa2->isChecked());
}

TEST_F(KeyboardTest, AcceleratorsSelectFormatButtonsAndMoveOnWhenShared) {
  form->inp->setFocus();
  // Each letter is shared by the input and the output button of a format: the first press
  // selects the input format, the second the output format, both handlers run.
  Alt(Qt::Key_M);
  EXPECT_EQ(FocusedName(), "md1");
  EXPECT_TRUE(form->md1->isChecked());
  EXPECT_TRUE(form->infrmbtn->isEnabled());
  EXPECT_TRUE(form->sa2->isChecked());
  Alt(Qt::Key_M);
  EXPECT_EQ(FocusedName(), "md2");
  EXPECT_TRUE(form->md2->isChecked());
  EXPECT_TRUE(form->md1->isChecked());
  EXPECT_EQ(form->conv.settings.outputFormat, 3);
  EXPECT_TRUE(form->frmbtn->isEnabled());

  Alt(Qt::Key_V);
  EXPECT_TRUE(form->sv1->isChecked());
  Alt(Qt::Key_V);
  EXPECT_TRUE(form->sv2->isChecked());
  EXPECT_EQ(form->conv.settings.inputFormat, 2);
  EXPECT_EQ(form->conv.settings.outputFormat, 2);

  // "S" is also the sync button's: the third press only reaches it, a button is never
  // pressed by a shared letter.
  Alt(Qt::Key_S);
  EXPECT_EQ(FocusedName(), "sr1");
  Alt(Qt::Key_S);
  EXPECT_EQ(FocusedName(), "sr2");
  EXPECT_EQ(form->conv.settings.outputFormat, 1);
  Alt(Qt::Key_S);
  EXPECT_EQ(FocusedName(), "syncbtn");
  EXPECT_TRUE(platform.modalForms.empty());

  // "A" passes the auto button while it is disabled.
  Alt(Qt::Key_A);
  EXPECT_TRUE(form->sa1->isChecked());
  Alt(Qt::Key_A);
  EXPECT_TRUE(form->sa2->isChecked());
  EXPECT_EQ(form->conv.settings.outputHeader, defaultSamiHeader);
  Alt(Qt::Key_A);
  EXPECT_EQ(FocusedName(), "sa1");
}

// A TTML document of another tool, opened with Alt+D, is detected and written in our form, its
// division's begin added to its paragraphs; back to SubRip from the keyboard.
TEST_F(KeyboardTest, ForeignTtmlDocumentIsWrittenInOurFormFromTheKeyboard) {
  auto* tt1 = Find<QRadioButton>("tt1");
  auto* tt2 = Find<QRadioButton>("tt2");
  ASSERT_TRUE(tt1 && tt2);
  form->inp->setFocus();
  Alt(Qt::Key_T);
  Alt(Qt::Key_T);
  ASSERT_TRUE(tt2->isChecked());
  // SubRip selected, so that the detection shows.
  form->sr1->setChecked(true);
  const std::string input =
      dir.Write("in.dfxp",
                "<tt xmlns=\"http://www.w3.org/2006/10/ttaf1\"><body><div begin=\"1s\">\n"
                "<p begin=\"0.5s\" end=\"2s\">One<br/>line two</p></div></body></tt>\n");
  platform.ChooseFile(input, kTtmlFormat.code);
  AltPresses(Qt::Key_D, 1);
  EXPECT_TRUE(tt1->isChecked());  // detected
  QApplication::setActiveWindow(form.get());
  const std::string target = dir.Path("out.ttml");
  platform.ChooseFile(target, kTtmlFormat.code);
  Key(Qt::Key_Return);
  ASSERT_EQ(platform.dialogs.size(), 2u);
  const std::string written = ReadFile(target);
  EXPECT_NE(written.find("      <p begin=\"00:00:01.500\" end=\"00:00:03.000\">One<br/>line two"
                         "</p>\r\n"),
            std::string::npos)
      << written;

  // The document it wrote, opened again, to SubRip: the arrow keys go round the end to it.
  platform.ChooseFile(target, kTtmlFormat.code);
  AltPresses(Qt::Key_D, 3);
  EXPECT_TRUE(tt1->isChecked());
  QApplication::setActiveWindow(form.get());
  tt2->setFocus();
  Key(Qt::Key_Down);
  EXPECT_TRUE(form->sr2->isChecked());
  const std::string back = dir.Path("back.srt");
  platform.ChooseFile(back, 1);
  Key(Qt::Key_Return);
  EXPECT_EQ(ReadFile(back), "1\r\n00:00:01,500 --> 00:00:03,000\r\nOne\r\nline two\r\n\r\n");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(KeyboardTest, SharedLettersKeepTheirOrderAcrossLanguageChanges) {
  // A language file sets the captions in its own order, the sync button's not at all.
  form->ladespr(VELMORA_LANGUAGES "/English.lng");
  form->ladespr(VELMORA_LANGUAGES "/Deutsch.lng");
  ASSERT_EQ(Str(form->sr2->text()), "&SubRip Format");
  form->inp->setFocus();
  for (const char* next : {"sr1", "sr2", "syncbtn", "sr1"}) {
    Alt(Qt::Key_S);
    EXPECT_EQ(FocusedName(), next);
  }
}

TEST_F(KeyboardTest, ConvertLetterIsSharedWithTheHeaderButton) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  platform.ChooseFile(input, 1);
  const std::string target = dir.Path("out.smi");
  platform.ChooseFile(target, 4);
  form->inp->setFocus();
  AltPresses(Qt::Key_D, 1);  // the only "D"
  // The preview opens without taking the focus from the main window. The offscreen platform
  // activates every window it shows, so the desktop's part is played here.
  EXPECT_TRUE(form->previewform->testAttribute(Qt::WA_ShowWithoutActivating));
  QApplication::setActiveWindow(form.get());
  // "K" is shared by the header button and the convert button: twice, then Enter.
  Alt(Qt::Key_K);
  EXPECT_EQ(FocusedName(), "hbtn");
  Alt(Qt::Key_K);
  EXPECT_EQ(FocusedName(), "Button1");
  EXPECT_FALSE(form->hdform->isVisible());
  Key(Qt::Key_Return);
  ASSERT_EQ(platform.dialogs.size(), 2u);
  EXPECT_TRUE(platform.dialogs[1].save);
  EXPECT_EQ(ReadFile(target), Expected(input, form->conv.settings));
}

// Every row of the format table at the keyboard: the letter of its caption picks its input
// button, the arrow keys leave it and come back, the letter again picks its output button;
// Alt+D opens, Enter converts, and back to SubRip with the arrow keys round the group.
class EveryFormatAtTheKeyboard : public AtTheKeyboard<FormatRowTest> {
 protected:
  // The letter after the caption's "&".
  static Qt::Key LetterOf(const QAbstractButton* button) {
    const QString caption = button->text();
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption.size()) return Qt::Key_unknown;
    return Qt::Key(caption.at(amp + 1).toUpper().unicode());
  }
  // A frame-rate button shares its letter with the other side's: the letter reaches it, Enter
  // presses it, the input box gets the rate.
  void TypeFrameRate(QPushButton* button) {
    platform.inputAnswers.push_back(kFrameRate);
    const Qt::Key letter = LetterOf(button);
    for (int i = 0; i < 4 && Focused() != button; ++i) Key(letter, Qt::AltModifier);
    ASSERT_EQ(Focused(), button);
    Key(Qt::Key_Return);
    EXPECT_TRUE(platform.inputAnswers.empty());
  }
  // A letter of its own presses its button, after the short press it shows.
  void AltPresses(Qt::Key letter, size_t dialogsAfter) {
    Key(letter, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform.dialogs.size() == dialogsAfter; }));
  }
};

TEST_P(EveryFormatAtTheKeyboard, ChosenOnBothSidesConvertsThereAndBack) {
  const Qt::Key letter = LetterOf(Side(1));
  ASSERT_NE(letter, Qt::Key_unknown) << Str(Side(1)->text());
  EXPECT_EQ(LetterOf(Side(2)), letter);
  form->inp->setFocus();
  Key(letter, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), FocusName(1));
  ExpectChosen(1);
  Key(Qt::Key_Down);
  EXPECT_FALSE(Side(1)->isChecked());
  Key(Qt::Key_Up);
  EXPECT_EQ(FocusedName(), FocusName(1));
  ExpectChosen(1);
  Key(letter, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), FocusName(2));
  ExpectChosen(2);
  EXPECT_TRUE(Side(1)->isChecked());
  if (Row().identity.countsFrames) {
    TypeFrameRate(form->frmbtn);
    // Back to the group, where Enter presses the default button again.
    Key(Qt::Key_Backtab);
    EXPECT_EQ(FocusedName(), FocusName(2));
  }

  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  platform.ChooseFile(input, Row().code);
  AltPresses(Qt::Key_D, 1);
  QApplication::setActiveWindow(form.get());
  platform.ChooseFile(dir.Path("film"), Row().code);
  Key(Qt::Key_Return);
  const std::string written = ExpectConvertedThere(input);

  platform.ChooseFile(written, Row().code);
  AltPresses(Qt::Key_D, 3);
  EXPECT_TRUE(Side(1)->isChecked());  // detected
  QApplication::setActiveWindow(form.get());
  if (Row().identity.countsFrames) TypeFrameRate(form->infrmbtn);
  FocusTarget(2)->setFocus();
  for (size_t i = 0; i < Formats().size() && !form->sr2->isChecked(); ++i) Key(Qt::Key_Down);
  EXPECT_TRUE(form->sr2->isChecked());
  const std::string back = dir.Path("back.srt");
  platform.ChooseFile(back, 1);
  Key(Qt::Key_Return);
  ExpectConvertedBack(written, back);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormatAtTheKeyboard, ::testing::ValuesIn(EveryFormatCode()),
                         FormatRowName);

}  // namespace
}  // namespace velmora
