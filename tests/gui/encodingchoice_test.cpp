// The window's encoding controls as a user works them: the "In UTF-8 speichern" box with the
// mouse and the keys, remembered in Tirelo.ini beside lines other versions wrote, and the input's
// code page chosen in the list, with the box that names it after a conversion.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <filesystem>

#include "core/encoding.h"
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

TEST(EncodingNames, IconvKnowsEveryNameTheWindowOffers) {
  for (std::string_view name : CommonEncodingNames()) {
    EXPECT_NO_THROW(CheckEncodingName(name)) << name;
  }
}

}  // namespace
}  // namespace velmora
