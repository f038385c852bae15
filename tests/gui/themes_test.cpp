// The windows in every theme and language: the about box in a dark palette, the sync
// calculator after a large result and for a screen reader, the class chooser and the file
// dialogs in the window's language.
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include "gui/infoform.h"
#include "gui/platform/qtplatform.h"
#include "gui/previewform.h"
#include "gui/startup.h"
#include "gui/syncform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// Joins the directory named by VELMORA_LANGUAGES and a file name, as in Languages("English.lng").
std::string Languages(const std::string& name) {
  return std::string(VELMORA_LANGUAGES) + "/" + name;
}

// A dark theme's palette for the whole program while it lives, as a GTK dark theme gives.
class DarkPalette {
 public:
  // The palette in use is saved before the dark one replaces it, so the destructor can put it
  // back; roles not set here keep a default QPalette's colours.
  DarkPalette() : old_(QApplication::palette()) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(36, 36, 36));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(238, 238, 236));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    QApplication::setPalette(dark);
  }
  ~DarkPalette() { QApplication::setPalette(old_); }
  // Copying is deleted so each saved palette is restored exactly once.
  DarkPalette(const DarkPalette&) = delete;
  DarkPalette& operator=(const DarkPalette&) = delete;

 private:
  QPalette old_;
};

// How far apart two colours are to the eye, roughly: the difference of their grey values.
int Contrast(const QColor& a, const QColor& b) {
  // qGray gives 0 to 255, so black on white scores 255; the tests below ask for more than 100.
  return std::abs(qGray(a.rgb()) - qGray(b.rgb()));
}

TEST(AboutBox, TextStaysReadableOnItsWhiteInADarkTheme) {
  DarkPalette dark;
  ScriptedPlatform platform;
  TInfoform info(platform);
  info.show();
  // Each label's text colour is compared with the box's own window colour, which must stay white
  // even though the application palette is dark.
  for (QLabel* label : info.findChildren<QLabel*>()) {
    // An empty label draws nothing, so its colours do not matter.
    if (label->text().isEmpty()) continue;
    const QColor text = label->palette().color(label->foregroundRole());
    const QColor back = info.palette().color(QPalette::Window);
    EXPECT_EQ(back, QColor(Qt::white)) << Str(label->objectName());
    EXPECT_GT(Contrast(text, back), 100) << Str(label->objectName());
  }
  // What the box shows: its title drawn dark on white.
  const QImage shot = info.Label1->grab().toImage();
  // Counts pixels of the rendered title darker than grey 100; more than 20 proves text was really
  // painted dark, not just set so in the palette.
  int dark_ = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) dark_ += qGray(shot.pixel(x, y)) < 100;
  }
  EXPECT_GT(dark_, 20);
}

class ThemesTest : public WindowTest {
 protected:
  Tsync& dlg() { return *form->sync; }
  static void Type(QLineEdit* edit, const std::string& text) {
    // Ctrl+A selects the old text first, so the typed keys replace it instead of adding to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
};

// "25000.000 fps" or an offset of days ran under the next column's caption.
TEST_F(ThemesTest, LargeSyncResultsPushTheSecondColumnAside) {
  // Each case picks an input format button and four times, typed into int1, int2, ot1 and ot2, and
  // names a text that one of the three result fields must show.
  const struct {
    QRadioButton* input;
    std::array<const char*, 4> times;
    const char* shows;
  } cases[] = {
      {form->md1, {"1", "25001", "1", "2"}, "25000.000 fps"},
      {form->sr1, {"1", "2", "100000000", "100000001"}, "99999999.0 s"},
      {form->sr1, {"1", "2", "1", "250001"}, "250000.00000"},
  };
  // Clicked once before the cases; each case then clicks its own input button.
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  for (const auto& c : cases) {
    QTest::mouseClick(c.input, Qt::LeftButton);
    // Queued before the click on syncbtn so it runs while the sync dialog is shown; c is captured
    // by reference, so the action has to run before the loop moves on.
    platform.modalActions.push_back([&] {
      Type(dlg().int1, c.times[0]);
      Type(dlg().int2, c.times[1]);
      Type(dlg().ot1, c.times[2]);
      Type(dlg().ot2, c.times[3]);
      QTest::mouseClick(dlg().berbtn, Qt::LeftButton);
      const std::vector<std::string> shown = {Str(dlg().infps->text()), Str(dlg().oset->text()),
                                              Str(dlg().fkt->text())};
      // The expected text may be in any of infps, oset or fkt, whichever the case's input fills.
      EXPECT_NE(std::find(shown.begin(), shown.end(), c.shows), shown.end()) << c.shows;
      // Each first-column value ends before the caption beside it, and nothing leaves the panel.
      EXPECT_LT(dlg().infps->geometry().right(), dlg().Label8->x()) << c.shows;
      EXPECT_LT(dlg().oset->geometry().right(), dlg().Label10->x()) << c.shows;
      // ofps and fkt are measured in Panel1's coordinates, so comparing with the panel's width
      // keeps the second column inside it.
      EXPECT_LE(std::max(dlg().ofps->geometry().right(), dlg().fkt->geometry().right()),
                dlg().Panel1->width())
          << c.shows;
      EXPECT_LE(dlg().Panel1->geometry().right(), dlg().width()) << c.shows;
      // Closing the dialog lets the click on syncbtn return and the next case begin.
      QTest::mouseClick(dlg().clbtn, Qt::LeftButton);
    });
    QTest::mouseClick(form->syncbtn, Qt::LeftButton);
  }
}

TEST_F(ThemesTest, ScreenReadersHearWhichTimeAnEntryHoldsAndTheWindowsAsFrames) {
  const std::array<std::string, 4> german = {"Quelle, erste Zeit", "Quelle, zweite Zeit",
                                             "Ziel, erste Zeit", "Ziel, zweite Zeit"};
  const std::array<std::string, 4> english = {"Source, time 1", "Source, time 2", "Target, time 1",
                                              "Target, time 2"};
  // German comes first with the window as started; only the English pass loads a language file
  // before the dialog opens.
  for (const auto* names : {&german, &english}) {
    if (names == &english) form->ladespr(Languages("English.lng"));
    platform.modalActions.push_back([&] {
      QLineEdit* entries[] = {dlg().int1, dlg().int2, dlg().ot1, dlg().ot2};
      for (size_t i = 0; i < 4; ++i) {
        QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(entries[i]);
        // An ASSERT inside the action leaves only the action, not the test.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Str(entry->text(QAccessible::Name)), (*names)[i]);
      }
      // Escape closes the dialog so the click on syncbtn returns.
      QTest::keyClick(&dlg(), Qt::Key_Escape);
    });
    QTest::mouseClick(form->syncbtn, Qt::LeftButton);
  }
  // Both the main window and the preview form must report the Window role.
  for (QWidget* window :
       {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->previewform)}) {
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window) << Str(window->objectName());
  }
}

// Two classes, ENCC and KRCC, with lines at the same start time, so reading the file must ask
// which class to take.
constexpr const char* kTwoClasses =
    "<SAMI><HEAD><STYLE>.ENCC {lang:en-US;} .KRCC {lang:ko-KR;}</STYLE></HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=ENCC>Hello\r\n<SYNC Start=1000><P Class=KRCC>Annyeong\r\n"
    "</BODY></SAMI>\r\n";

TEST_F(ThemesTest, ClassChooserSpeaksTheWindowsLanguage) {
  const std::string input = dir.Write("classes.smi", kTwoClasses);
  for (const char* language : {"English.lng", "Deutsch.lng"}) {
    // Cleared so each language's pass is checked for exactly one class question.
    platform.itemQuestions.clear();
    form->ladespr(Languages(language));
    platform.ChooseFile(input, 1);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QTest::mouseClick(form->sr2, Qt::LeftButton);
    // Answers queued for the convert press: Repair for the repair question and KRCC for the class
    // chooser.
    platform.repairAnswers.push_back(MessageAnswer::Repair);
    platform.itemAnswers.push_back("KRCC");
    platform.ChooseFile(dir.Path("out.srt"), 1);
    // The first pass writes out.srt, so the second one is asked whether to overwrite it and
    // answers Yes.
    if (std::filesystem::exists(dir.Path("out.srt"))) {
      platform.messageAnswers.push_back(MessageAnswer::Yes);
    }
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(platform.itemQuestions.size(), 1u);
    const bool english = std::string(language) == "English.lng";
    EXPECT_EQ(platform.itemQuestions[0].caption, english ? "Language class" : "Sprachklasse");
    EXPECT_EQ(platform.itemQuestions[0].prompt,
              english ? "The file holds several language classes. Which one should be read?"
                      : "Die Datei enthält mehrere Sprachklassen. Welche soll gelesen werden?");
  }
}

// On a desktop in another language the desktop's dialog would speak that one: Qt's own dialog
// then speaks the window's, its sizes and dates included.
TEST(FileDialogLanguage, DialogFollowsTheWindowsLanguageWhereItDiffersFromTheDesktops) {
  const QLocale::Language desktop = QLocale::system().language();
  // German unless the desktop already speaks German, so the two languages always differ.
  const QLocale::Language other = desktop == QLocale::German ? QLocale::English : QLocale::German;
  UseQtLanguage(QLocale(other));
  auto dialog = QtPlatform::MakeFileDialog({TForm1::kSaveFilter, 1, "", ""}, true, nullptr);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog->locale().language(), other);
  ASSERT_NE(dialog->proxyModel(), nullptr);
  // UseQtLanguage also sets the default QLocale, not just the dialog's.
  EXPECT_EQ(QLocale().language(), other);

  // With the desktop's language again the native dialog is allowed: no DontUseNativeDialog and no
  // proxy model.
  UseQtLanguage(QLocale::system());
  auto native = QtPlatform::MakeFileDialog({TForm1::kSaveFilter, 1, "", ""}, true, nullptr);
  EXPECT_FALSE(native->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(native->proxyModel(), nullptr);
  EXPECT_FALSE(native->windowTitle().isEmpty());
}

}  // namespace
}  // namespace velmora
