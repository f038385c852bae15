// The window's encoding controls as a user works them: the "In UTF-8 speichern" box with the
// mouse and the keys, remembered in Tirelo.ini beside lines other versions wrote, and the input's
// code page chosen in the list, with the box that names it after a conversion.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <filesystem>

#include "core/encoding.h"
#include "core/formattable.h"
#include "gui/previewform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// The same sentence in Windows-1251 bytes: fewer than eight letters would be assumed
// Windows-1252, so the text is long enough for detection to find Cyrillic.
constexpr const char* kCyrillic = "Мы уедем на рассвете, иначе будет поздно.";
constexpr const char* kCp1251 =
    "\xcc\xfb \xf3\xe5\xe4\xe5\xec \xed\xe0 \xf0\xe0\xf1\xf1\xe2\xe5\xf2\xe5, "
    "\xe8\xed\xe0\xf7\xe5 \xe1\xf3\xe4\xe5\xf2 \xef\xee\xe7\xe4\xed\xee.";

std::string SubRipWith(const std::string& text) {
  return "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + text + "\r\n\r\n";
}

class EncodingControlsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    program = dir.Path("program");
    std::filesystem::create_directories(program);
    platform.SetSettingsFolders({program, "", false});
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void Restart() {
    form.reset();
    form = std::make_unique<TForm1>(platform);
    form->Start({});
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void Alt(Qt::Key letter) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : form.get(), letter, Qt::AltModifier);
  }
  std::string Settings() { return ReadFile(program + "/Tirelo.ini"); }
  // The status bar once the mouse enters a control (the offscreen platform sends no enter
  // events of its own).
  std::string HintOver(QWidget* control) {
    platform.SetHint("stale");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(control, &enter);
    return Str(form->sb->currentMessage());
  }
  // Converts the loaded file into target through the convert button.
  std::string ConvertTo(const std::string& name, int filterIndex) {
    platform.ChooseFile(dir.Path(name), filterIndex);
    ClickConvert();
    return ReadFile(dir.Path(name));
  }

  std::string program;
};

TEST_F(EncodingControlsTest, Utf8BoxWritesUtf8AndIsRememberedBesideOtherLines) {
  // A language chosen earlier and a line of some later version.
  dir.Write("program/Tirelo.ini", "/x/English.lng\r\nzoom=2\r\n");
  Restart();
  EXPECT_FALSE(form->utf8Output->isChecked());
  const std::string source = dir.Write("ru.srt", SubRipWith(kCp1251));
  Open(source);
  QTest::mouseClick(form->sr2, Qt::LeftButton);

  QTest::mouseClick(form->utf8Output, Qt::LeftButton);
  EXPECT_TRUE(form->utf8Output->isChecked());
  EXPECT_EQ(Settings(), "/x/English.lng\r\nzoom=2\r\nutf8=1\r\n");
  EXPECT_EQ(ConvertTo("utf8.srt", 1), "\xEF\xBB\xBF" + SubRipWith(kCyrillic));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Zeichensatz: windows-1251 (erkannt)");

  // Its letter in German, U, unchecks it (after the short press it shows): the source's
  // bytes again, and the line goes.
  Alt(Qt::Key_U);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->utf8Output->isChecked(); }));
  EXPECT_EQ(Settings(), "/x/English.lng\r\nzoom=2\r\n");
  EXPECT_EQ(ConvertTo("same.srt", 1), ReadFile(source));

  // The space bar on the focused box, and the next start finds it checked.
  form->utf8Output->setFocus();
  QTest::keyClick(form->utf8Output, Qt::Key_Space);
  EXPECT_TRUE(form->utf8Output->isChecked());
  Restart();
  EXPECT_TRUE(form->utf8Output->isChecked());
  EXPECT_TRUE(form->conv.settings.utf8Output);
  // The bytes kept as they were needed no word.
  EXPECT_EQ(platform.messages.size(), 1u);
}

TEST_F(EncodingControlsTest, Utf8BoxAloneMakesAFileWithAnEmptyLanguageLine) {
  Restart();
  form->utf8Output->setFocus();
  QTest::keyClick(form->utf8Output, Qt::Key_Space);
  EXPECT_EQ(Settings(), "\r\nutf8=1\r\n");
  // A language chosen afterwards takes the first line and keeps the box's.
  platform.ChooseFile(std::string(VELMORA_LANGUAGES) + "/English.lng", LanguageFilterIndex());
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  EXPECT_EQ(Settings(), std::string(VELMORA_LANGUAGES) + "/English.lng\r\nutf8=1\r\n");
  // In English the box's letter is 8, and it still works.
  EXPECT_EQ(Str(form->utf8Output->text()), "Save as UTF-&8");
  Alt(Qt::Key_8);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->utf8Output->isChecked(); }));
  EXPECT_EQ(Settings(), std::string(VELMORA_LANGUAGES) + "/English.lng\r\n");
}

TEST_F(EncodingControlsTest, ChosenCodePageReadsTheFileAndTheBoxAfterConvertingNamesIt) {
  // Five letters beyond ASCII: too few to detect, so Windows-1252 is assumed.
  const std::string source = dir.Write("short.srt", SubRipWith("\xc4\xe0 \xed\xe5\xf2!"));
  Open(source);
  EXPECT_NE(Str(form->previewform->pre->Text()).find("Äà íåò!"), std::string::npos);

  // Alt+Z goes to the list, the arrow keys choose: after detection, UTF-8 and windows-1250
  // comes windows-1251.
  Alt(Qt::Key_Z);
  ASSERT_EQ(QApplication::focusWidget(), form->encodingChoice);
  for (int i = 0; i < 3; ++i) QTest::keyClick(form->encodingChoice, Qt::Key_Down);
  ASSERT_EQ(Str(form->encodingChoice->currentText()), "windows-1251");
  // The preview shows the open file as the chosen code page reads it.
  EXPECT_NE(Str(form->previewform->pre->Text()).find("Да нет!"), std::string::npos);

  QTest::mouseClick(form->vt2, Qt::LeftButton);
  EXPECT_NE(ConvertTo("short.vtt", 5).find("Да нет!"), std::string::npos);
  const size_t dialogs = platform.dialogs.size();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Zeichensatz: windows-1251 (angegeben)");

  // Back to detection through the open list: Enter there picks the entry and converts nothing.
  // The assumption is then named, and a SubRip output keeps the bytes silently.
  form->encodingChoice->setFocus();
  QTest::keyClick(form->encodingChoice, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->encodingChoice->view()->isVisible(); }));
  QTest::keyClick(form->encodingChoice->view(), Qt::Key_Home);
  QTest::keyClick(form->encodingChoice->view(), Qt::Key_Return);
  EXPECT_FALSE(form->encodingChoice->view()->isVisible());
  EXPECT_EQ(platform.dialogs.size(), dialogs);
  EXPECT_EQ(Str(form->encodingChoice->currentText()), "Automatisch erkennen");
  EXPECT_NE(ConvertTo("again.vtt", 5).find("Äà íåò!"), std::string::npos);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1].text, "Zeichensatz: windows-1252 (angenommen, nicht erkannt)");
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  EXPECT_EQ(ConvertTo("kept.srt", 1), ReadFile(source));
  EXPECT_EQ(platform.messages.size(), 2u);
}

// The English window says how a source's encoding was decided in English (the German one as
// the console does, above), and every box about a dropped file names that file in its caption:
// in a batch the box comes long after the drop, and the window's title names no dropped file.
TEST_F(EncodingControlsTest, EnglishWindowSaysTheEncodingInEnglishNamingEachDroppedFile) {
  platform.ChooseFile(std::string(VELMORA_LANGUAGES) + "/English.lng", LanguageFilterIndex());
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  ASSERT_EQ(Str(form->Button2->text()), "&Open file");
  QTest::mouseClick(form->vt2, Qt::LeftButton);
  const std::string ru = dir.Write("ru.srt", SubRipWith(kCp1251));
  // Four letters in no UTF-8: too few to detect a code page.
  const std::string cafe = dir.Write("café.srt", SubRipWith("Caf\xe9"));
  const std::string broken = dir.Write("broken.srt", "1\r\n00:00:0x,000 --> 00:00:02,000\r\nA\r\n");
  platform.ChooseFile(dir.Path("ru.vtt"), 5);
  platform.ChooseFile(dir.Path("cafe.vtt"), 5);
  ASSERT_TRUE(Drop({ru, cafe, broken}));
  ASSERT_EQ(platform.messages.size(), 4u);
  EXPECT_EQ(platform.messages[0].text, "Encoding: windows-1251 (detected)");
  EXPECT_EQ(platform.messages[0].caption, "ru.srt - Velmora");
  EXPECT_EQ(platform.messages[1].text, "Encoding: windows-1252 (assumed, not detected)");
  EXPECT_EQ(platform.messages[1].caption, "café.srt - Velmora");
  EXPECT_EQ(platform.messages[2].icon, MessageIcon::Error);
  EXPECT_EQ(platform.messages[2].caption, "broken.srt - Velmora");
  // The list at the end of the drop is the window's own box again.
  EXPECT_TRUE(
      platform.messages[3].text.starts_with("These files were not converted:\r\n"
                                            "broken.srt: "))
      << platform.messages[3].text;
  EXPECT_EQ(platform.messages[3].caption.find("broken.srt"), std::string::npos);
  EXPECT_NE(ReadFile(dir.Path("ru.vtt")).find(kCyrillic), std::string::npos);

  // The code page named in the list; after the batch the boxes are the window's again, whose
  // title names the file opened.
  Alt(Qt::Key_G);
  ASSERT_EQ(QApplication::focusWidget(), form->encodingChoice);
  for (int i = 0; i < 3; ++i) QTest::keyClick(form->encodingChoice, Qt::Key_Down);
  ASSERT_EQ(Str(form->encodingChoice->currentText()), "windows-1251");
  Open(ru);
  EXPECT_NE(ConvertTo("named.vtt", 5).find(kCyrillic), std::string::npos);
  ASSERT_EQ(platform.messages.size(), 5u);
  EXPECT_EQ(platform.messages[4].text, "Encoding: windows-1251 (specified)");
  EXPECT_EQ(platform.messages[4].caption, "ru.srt - Velmora");
}

// For an output format that is always UTF-8 the box shows it, checked and off, and its hint
// says why; what the user chose stays in the settings and in Tirelo.ini for the other formats.
TEST_F(EncodingControlsTest, Utf8BoxShowsTheFormatsOwnUtf8AndKeepsTheUsersChoice) {
  const std::string ownHint =
      "Schreibt die Ausgabe in UTF-8, auch wenn die Quelle einen anderen Zeichensatz hat";
  const std::string alwaysHint = "Dieses Format ist immer UTF-8: das Kästchen gilt für die anderen";
  for (const bool chosen : {true, false}) {
    QTest::mouseClick(form->sr2, Qt::LeftButton);
    if (form->utf8Output->isChecked() != chosen) {
      QTest::mouseClick(form->utf8Output, Qt::LeftButton);
    }
    const std::string remembered = Settings();
    for (const FormatInfo& row : Formats()) {
      const std::string name = std::string(row.identity.key) + "2";
      SCOPED_TRACE(name + (chosen ? " chosen" : " not chosen"));
      QTest::mouseClick(Find<QRadioButton>(name.c_str()), Qt::LeftButton);
      const bool always = row.text.writesUtf8;
      EXPECT_EQ(form->utf8Output->isChecked(), always || chosen);
      EXPECT_EQ(form->utf8Output->isEnabled(), !always);
      EXPECT_EQ(HintOver(form->utf8Output), always ? alwaysHint : ownHint);
      // A click on the box that is off changes nothing.
      if (always) QTest::mouseClick(form->utf8Output, Qt::LeftButton);
      EXPECT_EQ(form->conv.settings.utf8Output, chosen);
      EXPECT_EQ(Settings(), remembered);
    }
  }
  // The English window's hint.
  platform.ChooseFile(std::string(VELMORA_LANGUAGES) + "/English.lng", LanguageFilterIndex());
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  QTest::mouseClick(form->vt2, Qt::LeftButton);
  EXPECT_EQ(HintOver(form->utf8Output),
            "This format is always UTF-8: the box applies to the other formats");
}

TEST(EncodingNames, IconvKnowsEveryNameTheWindowOffers) {
  for (std::string_view name : CommonEncodingNames()) {
    EXPECT_NO_THROW(CheckEncodingName(name)) << name;
  }
}

}  // namespace
}  // namespace velmora
