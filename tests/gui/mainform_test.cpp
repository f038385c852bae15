/*
 * Drives the main window and the Qt platform pieces the way a user would: mouse clicks, key
 * presses, drag and drop, and direct setChecked calls on radio buttons. The checks cover captions,
 * geometry, chosen formats, dialog requests, message boxes, written files and preview text. Most
 * tests use the WindowTest fixture, which supplies form, platform and a temporary dir; answers to
 * dialogs, input boxes and questions are queued beforehand with ChooseFile, CancelDialog,
 * inputAnswers and messageAnswers, and used up in the order the window asks. A parametrised suite
 * sends one SubRip file through every row of the format table and back. The remaining tests call
 * free functions and QtPlatform's dialog and message-box factories without a window, and geometry
 * is written for five format rows and shifted by RowsGrow() for any further rows.
 */
#include "gui/mainform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "core/converter.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/substation.h"
#include "core/formats/ttml.h"
#include "core/formats/webvtt.h"
#include "gui/hdform.h"
#include "gui/infoform.h"
#include "gui/platform/messagedialog.h"
#include "gui/platform/qtplatform.h"
#include "gui/previewform.h"
#include "gui/startup.h"
#include "gui/widgets.h"
#include "tests/gui/scripted_platform.h"
#include "tests/gui/window_test.h"
#include "tests/support.h"

namespace velmora {
namespace {

// At start SubRip (code 1) is the input and SAMI (code 4) the output, and both filter indexes
// follow those codes. Nothing is open yet, so convert, auto and the input frame-rate button are
// off, and each memo shows its format's sample.
TEST_F(WindowTest, StartUpState) {
  EXPECT_EQ(Str(form->windowTitle()), "Velmora von Kestrin");
  EXPECT_EQ(platform.ApplicationTitle(), "Velmora von Kestrin");
  EXPECT_TRUE(form->sr1->isChecked());
  EXPECT_TRUE(form->sa2->isChecked());
  EXPECT_FALSE(form->sr2->isChecked());
  EXPECT_EQ(form->conv.settings.inputFormat, 1);
  EXPECT_EQ(form->conv.settings.outputFormat, 4);
  EXPECT_EQ(form->odFilterIndex, 1);
  EXPECT_EQ(form->sdFilterIndex, 4);
  EXPECT_EQ(form->conv.settings.outputHeader, defaultSamiHeader);
  EXPECT_FALSE(form->infrmbtn->isEnabled());
  EXPECT_TRUE(form->hbtn->isEnabled());
  EXPECT_FALSE(form->frmbtn->isEnabled());
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_FALSE(form->autoBtn->isEnabled());
  // Both the form's own idea of the default button and Qt's isDefault flag are checked, because
  // later tests move the default between Button2 (open) and Button1 (convert) and expect Enter to
  // follow it.
  EXPECT_EQ(form->DefaultButton(), form->Button2);
  EXPECT_TRUE(form->Button2->isDefault());
  EXPECT_EQ(form->pb->value(), 0);
  EXPECT_EQ(Str(form->sb->currentMessage()), "");
  EXPECT_EQ(Str(form->inp->toPlainText()), Str(DisplayText(Sample(1))));
  EXPECT_EQ(Str(form->outp->toPlainText()), Str(DisplayText(Sample(4))));
  EXPECT_FALSE(form->previewform->isVisible());
  // The opening size is also the minimum size, which MinimumSizeIsTheOpeningSize relies on.
  EXPECT_EQ(form->size(), OpeningSize());
}

// Each case gives a control's object name, its caption with the & accelerator, the hint kept in
// its velmoraHint property (empty when it has none), and its place as drawn for five rows.
TEST_F(WindowTest, ControlsCarryTheirCaptionsHintsAndPlaces) {
  struct Case {
    const char* name;
    const char* caption;
    const char* hint;
    QRect place;
  };
  // The input and output sides share coordinates because geometry() is relative to each control's
  // parent. The format rows step down by 15 pixels, from y 9 to y 99.
  const Case cases[] = {
      // The format rows closed up for the fifth; the buttons below as for five rows.
      {"sv1", "Sub&Viewer Format", "", {8, 24, 113, 16}},
      {"sr1", "&SubRip Format", "", {8, 9, 113, 16}},
      {"md1", "&MicroDVD Format", "", {8, 39, 113, 16}},
      {"sa1", "S&AMI Format", "", {8, 54, 113, 16}},
      {"vt1", "&WebVTT Format", "", {8, 69, 113, 16}},
      {"as1", "Su&bStation Alpha", "", {8, 84, 113, 16}},
      {"tt1", "&TTML Format", "", {8, 99, 113, 16}},
      {"Button2", "&Datei öffnen", "Öffnet eine Untertiteldatei", {8, 88, 75, 25}},
      {"auto",
       "&Auto Format",
       "Versucht, das Format der geöffneten Datei zu bestimmen",
       {8, 116, 75, 25}},
      {"Button3", "&Hilfe", "Zeigt die Hilfe", {8, 144, 75, 25}},
      {"Button4", "&Info", "Zeigt Programm-Informationen", {88, 144, 75, 25}},
      {"infrmbtn",
       "F&rames / Sek",
       "Ändert die Eingangs-Framerate (Standard: 25)",
       {88, 116, 75, 25}},
      {"Button5", "S&prache", "Change language/Sprache ändern", {88, 88, 75, 25}},
      {"sr2", "&SubRip Format", "", {8, 9, 113, 16}},
      {"sv2", "Sub&Viewer Format", "", {8, 24, 113, 16}},
      {"md2", "&MicroDVD Format", "", {8, 39, 113, 16}},
      {"sa2", "S&AMI Format", "", {8, 54, 113, 16}},
      {"vt2", "&WebVTT Format", "", {8, 69, 113, 16}},
      {"as2", "Su&bStation Alpha", "", {8, 84, 113, 16}},
      {"tt2", "&TTML Format", "", {8, 99, 113, 16}},
      {"frmbtn", "F&rames / Sek", "Ändert die Ausgabe-Framerate (Standard: 25)", {88, 116, 75, 25}},
      {"hbtn", "&Kopfdaten", "Bearbeitet die Kopfdaten der Datei", {88, 88, 75, 25}},
      {"offbtn", "O&ffset", "Verschiebt die Zeitdaten der Untertitel", {88, 144, 75, 25}},
      {"Button1",
       "&Konvertieren",
       "Konvertiert und speichert die Untertiteldatei",
       {8, 144, 75, 25}},
      {"syncbtn", "&Sync", "", {8, 88, 75, 25}},
      {"fbtn", "&Faktor", "Verschiebt die Zeitdaten der Untertitel", {8, 116, 75, 25}},
  };
  // The places as drawn for five rows: the buttons below the rows move down by what further
  // rows of the table need.
  const int g = RowsGrow();
  // A case whose name finds no button is skipped, not failed.
  for (const Case& c : cases) {
    auto* button = Find<QAbstractButton>(c.name);
    if (!button) continue;
    EXPECT_EQ(Str(button->text()), c.caption) << c.name;
    EXPECT_EQ(Str(button->property("velmoraHint").toString()), c.hint) << c.name;
    // Radio buttons keep the place in the table, and every other button moves down by g; if
    // RowsGrow() were 15, Button2 would be expected at (8, 103).
    const bool row = qobject_cast<QRadioButton*>(button) != nullptr;
    EXPECT_EQ(button->geometry(), c.place.translated(0, row ? 0 : g)) << c.name;
  }
  // The window's frame: group boxes, panels, memos, bar and status bar at 338 × 506 for five
  // rows, each half taller by what further rows need.
  const std::pair<const char*, QRect> frame[] = {
      {"GroupBox1", {0, 0, 338, 233 + g}},       {"Panel2", {2, 15, 171, 216 + g}},
      {"GroupBox2", {173, 15, 163, 216 + g}},    {"inp", {2, 15, 159, 199 + g}},
      {"GroupBox3", {0, 233 + g, 338, 233 + g}}, {"Panel3", {2, 15, 171, 216 + g}},
      {"GroupBox4", {173, 15, 163, 216 + g}},    {"outp", {2, 15, 159, 199 + g}},
      {"pb", {0, 466 + 2 * g, 338, 21}},         {"sb", {0, 487 + 2 * g, 338, 19}},
  };
  // The two halves are stacked at 233 + g each, so the progress bar starts at 466 + 2g and the
  // status bar 21 pixels lower at 487 + 2g, for a total height of 506 + 2g.
  for (const auto& [name, place] : frame) EXPECT_EQ(Find(name)->geometry(), place) << name;
  EXPECT_EQ(Str(form->GroupBox1->title()), " Eingangsdaten ");
  EXPECT_EQ(Str(form->GroupBox3->title()), " Ausgabe Daten ");
}

// The window is resized 100 pixels wider and 100 taller than its frame. All the extra height goes
// to GroupBox3 (233 + g becomes 333 + g) and to outp, while inp keeps 199 + g. The extra width
// goes to the memos (159 becomes 259) while Panel2 stays 171, and the bars move down by 100, from
// 466 to 566.
TEST_F(WindowTest, GrowingGivesTheExtraRoomToTheOutputHalfAndTheMemos) {
  const int g = RowsGrow();
  form->resize(438, 606 + 2 * g);
  // Lets the pending resize and layout run before any geometry is read.
  QApplication::processEvents();
  EXPECT_EQ(form->GroupBox1->geometry(), QRect(0, 0, 438, 233 + g));
  EXPECT_EQ(form->GroupBox3->geometry(), QRect(0, 233 + g, 438, 333 + g));
  EXPECT_EQ(form->Panel2->width(), 171);
  EXPECT_EQ(form->inp->size(), QSize(259, 199 + g));
  EXPECT_EQ(form->outp->size(), QSize(259, 299 + g));
  EXPECT_EQ(form->pb->geometry(), QRect(0, 566 + 2 * g, 438, 21));
  EXPECT_EQ(form->sb->geometry(), QRect(0, 587 + 2 * g, 438, 19));
}

// A size is accepted only when it reaches both 346 and 533 + 2g. One pixel short in either
// direction refuses it, even when the other side is large, as 900 × 532 and 345 × 900 show.
TEST_F(WindowTest, ResizeIsRefusedAsAWholeBelowTheOpeningSize) {
  const struct {
    int w, h;
    bool accepted;
  } cases[] = {{346, 533, true},  {345, 533, false}, {346, 532, false},
               {345, 900, false}, {900, 532, false}, {800, 600, true}};
  // For five rows; further rows of the table make both halves taller.
  for (const auto& c : cases) {
    // The height threshold moves with the table, so it stays tied to the opening size for any
    // number of rows.
    const int h = c.h + 2 * RowsGrow();
    EXPECT_EQ(form->FormCanResize(c.w, h), c.accepted) << c.w << " x " << h;
  }
}

// resize(300, 300) is clamped by Qt to minimumSize(), so the window keeps its opening size.
TEST_F(WindowTest, MinimumSizeIsTheOpeningSize) {
  EXPECT_EQ(form->minimumSize(), OpeningSize());
  form->resize(300, 300);
  EXPECT_EQ(form->size(), OpeningSize());
}

// Every row of the format table at the mouse: its buttons on both sides, a SubRip file
// converted to it and the written file back to SubRip.
class EveryFormatAtTheMouse : public FormatRowTest {};

// Choosing row 2's button leaves side 1's button checked, so the two sides' buttons do not clear
// each other.
TEST_P(EveryFormatAtTheMouse, ChosenOnBothSidesConvertsThereAndBack) {
  ClickRow(1);
  ExpectChosen(1);
  ClickRow(2);
  ExpectChosen(2);
  EXPECT_TRUE(Side(1)->isChecked());
  // A format that counts frames needs a frame rate before converting; the queued answer feeds the
  // input box that frmbtn opens.
  if (Row().identity.countsFrames) {
    platform.inputAnswers.push_back(kFrameRate);
    QTest::mouseClick(form->frmbtn, Qt::LeftButton);
  }

  // The save dialog gets a name without an extension, so the row's filter index (its code) decides
  // the written file's extension.
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  platform.ChooseFile(input, Row().code);
  ClickOpen();
  platform.ChooseFile(dir.Path("film"), Row().code);
  ClickConvert();
  const std::string written = ExpectConvertedThere(input);

  // Reopening the written file with the row's filter must make detection select the same row on
  // the input side.
  platform.ChooseFile(written, Row().code);
  ClickOpen();
  EXPECT_TRUE(Side(1)->isChecked());  // detected
  if (Row().identity.countsFrames) {
    platform.inputAnswers.push_back(kFrameRate);
    QTest::mouseClick(form->infrmbtn, Qt::LeftButton);
  }
  // Converting back uses SubRip output and filter index 1, so the second file gets ".srt" from the
  // filter.
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  const std::string back = dir.Path("back.srt");
  platform.ChooseFile(back, 1);
  ClickConvert();
  ExpectConvertedBack(written, back);
}

// One test instance per format code, named by FormatRowName.
INSTANTIATE_TEST_SUITE_P(Formats, EveryFormatAtTheMouse, ::testing::ValuesIn(EveryFormatCode()),
                         FormatRowName);

// A WebVTT file without its signature is nothing the detection knows: the reader the user
// chose reads it. To SubRip the voice span goes, as a SubRip player would show it as text.
TEST_F(WindowTest, WebVttTheUserChoseReadsAFileWithoutSignatureAndSubRipDropsItsVoice) {
  // Both WebVTT buttons are chosen, so the file is read and written as WebVTT even though
  // detection does not recognise it.
  QTest::mouseClick(form->vt1, Qt::LeftButton);
  QTest::mouseClick(form->vt2, Qt::LeftButton);
  const std::string input = dir.Write("bare.vtt", "00:01.000 --> 00:02.500\nOne <v Ann>two</v>\n");
  Open(input, kWebVtt);
  EXPECT_TRUE(form->vt1->isChecked());
  platform.ChooseFile(dir.Path("film"), kWebVtt);
  ClickConvert();
  // The writer adds the WEBVTT signature and a blank line, widens "00:01.000" to "00:00:01.000",
  // keeps the voice span and ends lines with CR LF.
  EXPECT_EQ(ReadFile(dir.Path("film.vtt")),
            "WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.500\r\nOne <v Ann>two</v>\r\n\r\n");

  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("film"), 1);
  ClickConvert();
  // The SubRip writer numbers the cue, puts a comma before the milliseconds and keeps only the
  // text of the span, "One two".
  EXPECT_EQ(ReadFile(dir.Path("film.srt")),
            "1\r\n00:00:01,000 --> 00:00:02,500\r\nOne two\r\n\r\n");
  EXPECT_TRUE(platform.messages.empty());
}

// In Qt, checking an already checked radio button emits no toggled signal, and clicking one in an
// exclusive group leaves it checked. The handlers must therefore act only when a button changes
// into the checked state.
TEST_F(WindowTest, RadioHandlersRunOnlyWhenTheirButtonBecomesSelected) {
  // Selecting the selected button again must leave sample, filter index and header alone.
  form->inp->setPlainText(QStringLiteral("marker"));
  // 6 is a value no SubRip handler would set, so a rerun of that handler would show here.
  form->odFilterIndex = 6;
  form->sr1->setChecked(true);
  QTest::mouseClick(form->sr1, Qt::LeftButton);
  EXPECT_EQ(Str(form->inp->toPlainText()), "marker");
  EXPECT_EQ(form->odFilterIndex, 6);

  // SAMI is already the output at start, so checking sa2 again must not reload the default header
  // over "edited".
  form->conv.settings.outputHeader = "edited";
  form->sa2->setChecked(true);
  EXPECT_EQ(form->conv.settings.outputHeader, "edited");

  // The user's click runs the handler of the newly selected button.
  QTest::mouseClick(form->md1, Qt::LeftButton);
  EXPECT_TRUE(form->md1->isChecked());
  EXPECT_FALSE(form->sr1->isChecked());
  EXPECT_EQ(form->conv.settings.inputFormat, 3);
  EXPECT_EQ(form->odFilterIndex, 3);
  EXPECT_TRUE(form->infrmbtn->isEnabled());
  EXPECT_EQ(Str(form->inp->toPlainText()), Str(DisplayText(Sample(3))));

  // Expected states per output: only SubViewer, SAMI and WebVTT enable the header button, only
  // MicroDVD enables the output frame-rate button, and sdFilterIndex equals the code.
  const struct {
    QRadioButton* radio;
    int code;
    bool hbtn, frmbtn;
  } outputs[] = {{form->sr2, 1, false, false},
                 {form->md2, 3, false, true},
                 {form->sv2, 2, true, false},
                 {form->sa2, 4, true, false},
                 {form->vt2, 5, true, false}};
  // The order starts with sr2 because SAMI is selected at start, so each setChecked is a real
  // change and each handler runs.
  for (const auto& o : outputs) {
    o.radio->setChecked(true);
    EXPECT_EQ(form->conv.settings.outputFormat, o.code);
    EXPECT_EQ(form->sdFilterIndex, o.code);
    EXPECT_EQ(form->hbtn->isEnabled(), o.hbtn) << o.code;
    EXPECT_EQ(form->frmbtn->isEnabled(), o.frmbtn) << o.code;
    EXPECT_EQ(Str(form->outp->toPlainText()), Str(DisplayText(Sample(o.code))));
  }
}

// Each path starts from SAMI with a given header. SubViewer and WebVTT clear a SAMI header, and
// SubStation gets its own default. SAMI keeps an edited header that starts "<SAMI>" but replaces
// others, SubRip and MicroDVD leave it, and a leading blank keeps a header from counting as
// SAMI's.
TEST_F(WindowTest, OutputHeaderFollowsTheOutputFormat) {
  const std::string sami(defaultSamiHeader);
  const struct {
    const char* name;
    std::string before;
    std::vector<const char*> path;  // output buttons selected in turn, starting from SAMI
    std::string after;
  } cases[] = {
      {"SAMI header dropped for SubViewer", sami, {"sv2"}, ""},
      {"SAMI header dropped for WebVTT", sami, {"vt2"}, ""},
      {"a script gets its built-in head", sami, {"as2"}, std::string(defaultSubStationHeader)},
      {"edited SAMI header survives SAMI", "<SAMI>mine", {"sr2", "sa2"}, "<SAMI>mine"},
      {"SubViewer header replaced on SAMI", "[INFORMATION]", {"sv2", "sa2"}, sami},
      {"blank before < is no SAMI header", " <SAMI>", {"sv2"}, " <SAMI>"},
      {"SubRip and MicroDVD leave it",
       "[INFORMATION]",
       {"sv2", "sr2", "md2", "sv2"},
       "[INFORMATION]"},
  };
  for (const auto& c : cases) {
    // SAMI is selected before the header is set, because selecting it can replace the header; the
    // reverse order would lose c.before.
    form->sa2->setChecked(true);
    form->conv.settings.outputHeader = c.before;
    for (const char* name : c.path) Find<QRadioButton>(name)->setChecked(true);
    EXPECT_EQ(form->conv.settings.outputHeader, c.after) << c.name;
  }
}

// The progress bar is set to 40 because a successful Open resets it to 0; a cancelled Open must
// leave it at 40.
TEST_F(WindowTest, CancelledOpenChangesNothing) {
  platform.CancelDialog();
  form->pb->setValue(40);
  // Alt+D presses "&Datei öffnen" after the short press it shows.
  QApplication::setActiveWindow(form.get());
  // The Alt shortcut reaches the button only in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
  // The dialog appears only after the button's shown press has ended, so the test waits for it
  // instead of checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform.dialogs.size() == 1; }));
  const auto& asked = platform.dialogs[0];
  EXPECT_FALSE(asked.save);
  // The open request names the open filter list, index 1 for the selected SubRip input, "srt" as
  // default extension and no file name.
  EXPECT_EQ(asked.request.filter, TForm1::kOpenFilter);
  EXPECT_EQ(asked.request.filterIndex, 1);
  EXPECT_EQ(asked.request.defaultExt, "srt");
  EXPECT_EQ(asked.request.fileName, "");
  EXPECT_EQ(form->pb->value(), 40);
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_EQ(form->DefaultButton(), form->Button2);
  EXPECT_FALSE(form->previewform->isVisible());
}

// The file holds the SubViewer sample under a ".sub" name, and the progress bar starts at 55 so
// that its reset to 0 can be seen.
TEST_F(WindowTest, OpenShowsTheFileDetectsItsFormatAndMovesTheDefault) {
  const std::string path = dir.Write("film.sub", Sample(2));
  form->pb->setValue(55);
  Open(path);
  // After an Open the window and application show the file name with the short program name.
  EXPECT_EQ(Str(form->windowTitle()), "film.sub - Velmora");
  EXPECT_EQ(platform.ApplicationTitle(), "film.sub - Velmora");
  EXPECT_EQ(form->pb->value(), 0);
  EXPECT_TRUE(form->Button1->isEnabled());
  EXPECT_TRUE(form->autoBtn->isEnabled());
  // With a file loaded the default moves to Button1, so Enter now converts.
  EXPECT_EQ(form->DefaultButton(), form->Button1);
  EXPECT_FALSE(form->Button2->isDefault());
  // Detection selected SubViewer input, and its handler ran.
  EXPECT_TRUE(form->sv1->isChecked());
  EXPECT_EQ(form->conv.settings.inputFormat, 2);
  EXPECT_EQ(form->odFilterIndex, 2);
  EXPECT_EQ(Str(form->inp->toPlainText()), Str(DisplayText(Sample(2))));
  EXPECT_TRUE(form->previewform->isVisible());
  EXPECT_EQ(Str(form->previewform->windowTitle()), "Vorschau der geöffneten Datei");
  EXPECT_EQ(Str(form->previewform->pre->Text()), Str(DisplayText(Sample(2))));
}

TEST_F(WindowTest, PreviewShowsBytesDecodedNeverAltered) {
  // Windows-1252 "Grüße" and a no-break space; the file itself must not change.
  const std::string latin =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nGr\xFC\xDF"
      "e\xA0!\r\n";
  const std::string path = dir.Write("latin.srt", latin);
  Open(path);
  EXPECT_EQ(Str(form->previewform->pre->Text()),
            "1\n00:00:01,000 --> 00:00:02,000\nGrüße\u00A0!\n");
  // CR LF shows as "\n", and the final line break leaves an empty fourth line, so LineCount is 4
  // and Line(2), counted from 0, is the text line.
  EXPECT_EQ(form->previewform->pre->LineCount(), 4);
  EXPECT_EQ(Str(form->previewform->pre->Line(2)), "Grüße\u00A0!");
  EXPECT_EQ(ReadFile(path), latin);
}

// A missing file gives one error box with the full path. The progress bar still goes from 30 to 0,
// while the caption, convert button and preview stay as they were.
TEST_F(WindowTest, UnreadableFileIsReportedAndOpenEndsThere) {
  const std::string missing = dir.Path("gone.srt");
  form->pb->setValue(30);
  Open(missing);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + missing + " kann nicht geöffnet werden.");
  EXPECT_EQ(platform.messages[0].caption, "Velmora von Kestrin");
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(form->pb->value(), 0);
  EXPECT_EQ(Str(form->windowTitle()), "Velmora von Kestrin");
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_FALSE(form->previewform->isVisible());
}

// The preview is closed first so that the test can show a conversion leaves it closed.
TEST_F(WindowTest, ConvertWritesTheOutputAndMovesTheDefaultBack) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  Open(input);
  form->previewform->close();
  // The spy records every value the progress bar takes during the conversion.
  QSignalSpy progress(form->pb, &QProgressBar::valueChanged);

  const std::string target = dir.Path("out.smi");
  platform.ChooseFile(target, 4);
  // After an Open the default is Button1, so Enter converts.
  PressEnter();

  const auto& asked = platform.dialogs.back();
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.request.filter, TForm1::kSaveFilter);
  EXPECT_EQ(asked.request.filterIndex, 4);
  // The save request carries no default extension, since WithFilterExtension adds the chosen
  // filter's own.
  EXPECT_EQ(asked.request.defaultExt, "");  // the chosen filter's extension is added instead
  EXPECT_TRUE(platform.messages.empty());   // a new file needs no question
  EXPECT_EQ(ReadFile(target), Expected(input, form->conv.settings));
  // pendingEventPasses counts one pass for this conversion; the cancelled and declined conversions
  // below expect 0.
  EXPECT_EQ(platform.pendingEventPasses, 1);
  ASSERT_FALSE(progress.isEmpty());
  // The first value emitted is 20 and the last 100.
  EXPECT_EQ(progress.first().first().toInt(), 20);
  EXPECT_EQ(form->pb->value(), 100);
  EXPECT_EQ(form->DefaultButton(), form->Button2);
  // The preview holds the saved text but stays closed.
  EXPECT_FALSE(form->previewform->isVisible());
  EXPECT_EQ(Str(form->previewform->windowTitle()), "Vorschau der gespeicherten Datei");
  EXPECT_EQ(Str(form->previewform->pre->Text()), Str(DisplayText(ReadFile(target))));

  // The input stays loaded: converting again, to SubRip, needs no new Open.
  form->sr2->setChecked(true);
  const std::string second = dir.Path("again.srt");
  platform.ChooseFile(second, 1);
  ClickConvert();
  EXPECT_EQ(ReadFile(second), Expected(input, form->conv.settings));

  // The next Open shows the closed preview again.
  Open(input);
  EXPECT_TRUE(form->previewform->isVisible());
  EXPECT_EQ(Str(form->previewform->windowTitle()), "Vorschau der geöffneten Datei");
}

// Each round writes "old" to the target again and clears earlier messages, so message 0 is always
// this round's question.
TEST_F(WindowTest, OverwriteQuestionDecidesWhetherConvertGoesOn) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
    Open(input);
    const std::string target = dir.Write("taken.smi", "old");
    platform.ChooseFile(target, 4);
    platform.messageAnswers.push_back(answer);
    platform.messages.clear();
    PressEnter();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Überschreiben?");
    EXPECT_EQ(platform.messages[0].caption, "Achtung");
    EXPECT_EQ(platform.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNo);
    // Answering No leaves the old bytes, keeps Button1 as the default so Enter can try again, and
    // runs no conversion.
    if (answer == MessageAnswer::No) {
      EXPECT_EQ(ReadFile(target), "old");
      EXPECT_EQ(form->DefaultButton(), form->Button1);
      EXPECT_EQ(platform.pendingEventPasses, 0);
    } else {
      EXPECT_EQ(ReadFile(target), Expected(input, form->conv.settings));
      EXPECT_EQ(form->DefaultButton(), form->Button2);
    }
  }
}

// "film" saved with filter 1 becomes "film.srt".
TEST_F(WindowTest, TypedNameGetsTheExtensionOfTheChosenFilter) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  Open(input);
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("film"), 1);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(ReadFile(dir.Path("film.srt")), Expected(input, form->conv.settings));

  // The overwrite question is about the name with its extension.
  Open(input);
  // The same typed "film" now meets the file written above, so the question comes for "film.srt".
  platform.ChooseFile(dir.Path("film"), 1);
  platform.messageAnswers.push_back(MessageAnswer::No);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Überschreiben?");

  // Dropped files too; "Alle Dateien" adds nothing.
  platform.ChooseFile(dir.Path("dropped"), 4);
  platform.ChooseFile(dir.Path("plain"), static_cast<int>(Formats().size()) + 2);
  EXPECT_TRUE(Drop({input, input}));
  EXPECT_TRUE(FileExists(dir.Path("dropped.smi")));
  EXPECT_TRUE(FileExists(dir.Path("plain")));
}

// An extension comes from the first pattern of the chosen entry, and only when the name has none.
// "film.part1" counts as having one, and a dot in a folder name does not. Index size + 4 lies past
// the list and adds nothing.
TEST(SaveNames, NameWithoutExtensionGetsTheFiltersOne) {
  const struct {
    const char* typed;
    int filterIndex;
    const char* saved;
  } cases[] = {
      {"/d/film", 1, "/d/film.srt"},
      {"/d/film", 2, "/d/film.sub"},
      {"/d/film", 3, "/d/film.sub"},
      {"/d/film", 4, "/d/film.smi"},
      {"/d/film", 5, "/d/film.vtt"},
      // A list of patterns gives its first: ".ass" of "*.ass;*.ssa", ".ttml" of TTML's three.
      {"/d/film", kSubStationFormat.code, "/d/film.ass"},
      {"/d/film", kTtmlFormat.code, "/d/film.ttml"},
      {"/d/film", static_cast<int>(Formats().size()) + 1, "/d/film.txt"},
      {"/d/film", static_cast<int>(Formats().size()) + 2, "/d/film"},
      {"/d/film.srt", 4, "/d/film.srt"},
      {"/d/film.part1", 1, "/d/film.part1"},
      {"/d.v2/film", 1, "/d.v2/film.srt"},
      {"film", 4, "film.smi"},
      {"/d/film", static_cast<int>(Formats().size()) + 4, "/d/film"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithFilterExtension(c.typed, TForm1::kSaveFilter, c.filterIndex), c.saved)
        << c.typed << " " << c.filterIndex;
  }
  // FilterExtension counts "description|patterns" pairs from 1; the pattern "*" gives no
  // extension.
  EXPECT_EQ(FilterExtension("A|*.srt;*.sub|B|*", 1), "srt");
  EXPECT_EQ(FilterExtension("A|*.srt;*.sub|B|*", 2), "");
}

// A cancelled save leaves only the input in the folder, and the default stays on Button1.
TEST_F(WindowTest, CancelledSaveDialogConvertsNothing) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  Open(input);
  platform.CancelDialog();
  ClickConvert();
  EXPECT_EQ(form->DefaultButton(), form->Button1);
  EXPECT_EQ(platform.pendingEventPasses, 0);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.srt"});
}

// The error box's caption is the current window title, which names the opened file.
TEST_F(WindowTest, UnwritableTargetIsReportedAndTheDefaultStays) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  Open(input);
  const std::string target = dir.Path("no-such-folder/out.smi");
  platform.ChooseFile(target, 4);
  PressEnter();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + target + " kann nicht erstellt werden.");
  EXPECT_EQ(platform.messages[0].caption, "in.srt - Velmora");
  EXPECT_EQ(form->DefaultButton(), form->Button1);
}

TEST_F(WindowTest, SamiInputWithoutBodyIsReportedAndTheOutputStillWritten) {
  // The SAMI reader keeps only the body, so a second conversion of the same input finds no
  // BODY tag any more.
  const std::string input = dir.Write("in.smi", Sample(4));
  // Detection picked SAMI for the input, so the first conversion reads its BODY.
  Open(input);
  ASSERT_TRUE(form->sa1->isChecked());
  form->sr2->setChecked(true);
  platform.ChooseFile(dir.Path("first.srt"), 1);
  ClickConvert();
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(ReadFile(dir.Path("first.srt")).empty());

  form->sa2->setChecked(true);
  platform.ChooseFile(dir.Path("second.smi"), 4);
  ClickConvert();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Keine SAMI Datei: <BODY> Tag fehlt!");
  EXPECT_EQ(platform.messages[0].caption, "Fehler");
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Error);
  // The writer still produces the default header and the closing tags around an empty body.
  EXPECT_EQ(ReadFile(dir.Path("second.smi")),
            std::string(defaultSamiHeader) + "\r\n</BODY>\r\n</SAMI>\r\n");
}

// Three inputs in three formats: SubRip, the SubViewer sample under ".sub" and the MicroDVD sample
// under ".txt".
class DropTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    files = {dir.Write("a.srt", kTenLineSubRip), dir.Write("b.sub", Sample(2)),
             dir.Write("c.txt", Sample(3))};
  }
  std::vector<std::string> files;
};

// Answers are used in drop order: a.srt is saved as a.smi, the save for b.sub is cancelled, and
// c.txt is saved as c.smi, so three dialogs are asked.
TEST_F(DropTest, CancelSkipsOnlyThatFile) {
  platform.ChooseFile(dir.Path("a.smi"), 4);
  platform.CancelDialog();
  platform.ChooseFile(dir.Path("c.smi"), 4);
  form->pb->setValue(0);
  EXPECT_TRUE(Drop(files));
  EXPECT_EQ(platform.dialogs.size(), 3u);
  EXPECT_FALSE(ReadFile(dir.Path("a.smi")).empty());
  // Only the input format differs from the window's settings, because detection read c.txt as
  // MicroDVD.
  EXPECT_EQ(ReadFile(dir.Path("c.smi")), Expected(files[2], [&] {
              ConversionSettings s = form->conv.settings;
              s.inputFormat = kMicroDvd;
              return s;
            }()));
  // A drop changes neither caption, convert button, default button nor preview window.
  EXPECT_EQ(Str(form->windowTitle()), "Velmora von Kestrin");
  EXPECT_FALSE(form->Button1->isEnabled());
  EXPECT_EQ(form->DefaultButton(), form->Button2);
  EXPECT_FALSE(form->previewform->isVisible());
  // The drop's conversions still fill the preview, which therefore carries the saved-file title
  // while staying hidden.
  EXPECT_EQ(Str(form->previewform->windowTitle()), "Vorschau der gespeicherten Datei");
  // Detection of dropped files does set the input buttons, the last file leaving MicroDVD
  // selected, and it enables auto.
  EXPECT_TRUE(form->autoBtn->isEnabled());
  EXPECT_TRUE(form->md1->isChecked());
  EXPECT_EQ(platform.pendingEventPasses, 0);
}

// A file that cannot be read among dropped ones: its box names it and the line the reading
// stopped at, the drop goes on with the next file, and one box at the end lists what was not
// converted, in the window's language.
TEST_F(DropTest, BrokenFileInTheMiddleIsNamedAndTheDropGoesOn) {
  // The second cue's end time is "4,5 " with a trailing blank. Counting from 1, its line is the
  // sixth: "1", time, "A", blank, "2", time.
  const std::string broken = dir.Write("broken.srt",
                                       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
                                       "2\r\n00:00:03,000 --> 00:00:04,5 \r\nB\r\n");
  const std::string box = "broken.srt: '5 ' ist kein gültiger Integerwert (Zeile 6)";
  // Copies the window's settings and overrides only the input format, as detection would for each
  // file.
  auto readAs = [&](FormatCode code) {
    ConversionSettings s = form->conv.settings;
    s.inputFormat = code;
    return s;
  };
  platform.ChooseFile(dir.Path("a.smi"), 4);
  platform.ChooseFile(dir.Path("c.smi"), 4);
  EXPECT_TRUE(Drop({files[0], broken, files[2]}));
  // The broken file fails before a save dialog, so only two are asked, and the second names c.txt
  // in its about field.
  ASSERT_EQ(platform.dialogs.size(), 2u);
  EXPECT_EQ(platform.dialogs[1].request.about, files[2]);
  EXPECT_EQ(ReadFile(dir.Path("a.smi")), Expected(files[0], readAs(kSubRip)));
  EXPECT_EQ(ReadFile(dir.Path("c.smi")), Expected(files[2], readAs(kMicroDvd)));
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, box);
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Error);
  // The box for the failed file offers OK and a repair button; the warning at the end repeats its
  // text after a heading line.
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_EQ(platform.messages[1].text, "Diese Dateien wurden nicht umgewandelt:\r\n" + box);
  EXPECT_EQ(platform.messages[1].icon, MessageIcon::Warning);

  // In English, with a file passed over: the list says so. The failure's own message is the
  // program's, which no language file translates.
  platform.ChooseFile(VELMORA_LANGUAGES "/English.lng", LanguageFilterIndex());
  // The language button with a queued language file switches the window to English.
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  platform.messages.clear();
  // The cancelled save passes over a.srt, which the final list reports in English in drop order,
  // ahead of the broken file's German text.
  platform.CancelDialog();
  EXPECT_TRUE(Drop({files[0], broken}));
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, box);
  EXPECT_EQ(platform.messages[1].text,
            "These files were not converted:\r\na.srt: skipped\r\n" + box);
}

// Three local files and one https URL are sent on GroupBox1, first as a drag entering and then as
// a drop.
TEST_F(DropTest, FileManagerDropOnTheInputGroupArrivesInOrder) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
  urls << QUrl(QStringLiteral("https://example.org/not-a-file.srt"));
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->GroupBox1, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->GroupBox1, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // One cancel per local file; the count of three shows the web address gets no save dialog.
  for (int i = 0; i < 3; ++i) platform.CancelDialog();
  // Gives any work queued by the drop the chance to run before the dialogs are counted.
  QApplication::processEvents();
  EXPECT_EQ(platform.dialogs.size(), 3u);
  // Detection ran for each file; the last one dropped is the loaded input.
  EXPECT_TRUE(form->md1->isChecked());
  // The loaded input's first line is the MicroDVD sample's first subtitle.
  EXPECT_EQ(form->conv.indata.Get(0), "{1606}{1663}Where did you park the van?");
}

TEST_F(WindowTest, OpenConvertAndDropsAreRefusedWhileAConversionRuns) {
  const std::string input = dir.Write("in.srt", kTenLineSubRip);
  Open(input);
  platform.ChooseFile(dir.Path("out.smi"), 4);
  size_t dialogsSeen = 0;
  // This runs while the save dialog is open, that is, during the conversion. It records the dialog
  // count then, and tries Open, Convert and a drop.
  platform.whileDialogOpen = [&] {
    dialogsSeen = platform.dialogs.size();
    ClickOpen();
    ClickConvert();
    EXPECT_FALSE(Drop({input}));
  };
  ClickConvert();
  // No dialog was added after the one already open, and the drop was refused, yet the conversion
  // still finished.
  EXPECT_EQ(platform.dialogs.size(), dialogsSeen);
  EXPECT_FALSE(ReadFile(dir.Path("out.smi")).empty());
}

// A widget without a hint of its own shows its parent's, as the memo's viewport and scroll bar do;
// sr1, syncbtn, Panel3 and GroupBox1 show none.
TEST_F(WindowTest, StatusBarShowsTheHintUnderTheMouse) {
  const struct {
    QWidget* widget;
    const char* shown;
  } cases[] = {
      {form->fbtn, "Verschiebt die Zeitdaten der Untertitel"},
      {form->Button1, "Konvertiert und speichert die Untertiteldatei"},
      {form->inp->viewport(), "Zeigt eine Vorschau des gewählten Formats an"},  // parent's hint
      {form->outp->verticalScrollBar(), "Zeigt eine Vorschau des gewählten Formats an"},
      {form->sr1, ""},
      {form->syncbtn, ""},
      {form->Panel3, ""},
      {form->GroupBox1, ""},
      {form->pb, "Zeigt den Fortschritt der Umwandlung an"},
  };
  for (const auto& c : cases) {
    // "stale" is set before each case, so an empty expected text proves the status bar was
    // actively cleared.
    form->sb->showMessage(QStringLiteral("stale"));
    platform.SetHint("stale");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(c.widget, &enter);
    EXPECT_EQ(Str(form->sb->currentMessage()), c.shown) << Str(c.widget->objectName());
  }
  // Leaving a control for its parent shows the parent's hint.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(form->inp->viewport(), &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(form->inp, &leave);
  EXPECT_EQ(Str(form->sb->currentMessage()), "");
}

// The long part is everything after the first bar: with no bar it is the whole text, and "|" alone
// gives "".
TEST(Hints, LongPartIsAfterTheFirstBar) {
  EXPECT_EQ(GetLongHint("short|long|more"), "long|more");
  EXPECT_EQ(GetLongHint("whole"), "whole");
  EXPECT_EQ(GetLongHint("|"), "");
}

// Return in the memo presses the default Button2 and asks an open dialog, which is cancelled.
TEST_F(WindowTest, EnterPressesTheDefaultButton) {
  form->activateWindow();
  form->inp->setFocus();
  platform.CancelDialog();
  QTest::keyClick(form->inp, Qt::Key_Return);
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_FALSE(platform.dialogs[0].save);

  Open(dir.Write("in.srt", kTenLineSubRip));
  platform.CancelDialog();
  // Open() asks the second dialog and moves the default to Button1, so keypad Enter on sr2 asks
  // the third, a save.
  QTest::keyClick(form->sr2, Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(platform.dialogs.size(), 3u);
  EXPECT_TRUE(platform.dialogs[2].save);

  // A focused button presses itself.
  QTest::keyClick(form->Button4, Qt::Key_Return);
  EXPECT_TRUE(form->Infoform->isVisible());
  EXPECT_EQ(platform.dialogs.size(), 3u);
}

TEST_F(WindowTest, HeaderEditorWorksOnACopy) {
  // The editor loads a copy of the header when shown and writes its text back when closed.
  Thdform* hd = form->hdform;
  std::string& header = form->conv.settings.outputHeader;

  QTest::mouseClick(form->hbtn, Qt::LeftButton);
  EXPECT_TRUE(hd->isVisible());
  EXPECT_EQ(HeaderFromMemo(*hd->hd), defaultSamiHeader);
  hd->close();
  EXPECT_EQ(header, defaultSamiHeader);

  // SubViewer while closed: the editor opens empty; a typed header is stored with CR LF.
  form->sv2->setChecked(true);
  QTest::mouseClick(form->hbtn, Qt::LeftButton);
  EXPECT_EQ(Str(hd->hd->toPlainText()), "");
  QTest::keyClicks(hd->hd, "[INFORMATION]");
  // Return in the editor becomes CR LF in the stored header.
  QTest::keyClick(hd->hd, Qt::Key_Return);
  QTest::keyClicks(hd->hd, "[TITLE]x");
  hd->close();
  EXPECT_EQ(header, "[INFORMATION]\r\n[TITLE]x");
  // Moving to SAMI replaces a non-SAMI header with the default.
  form->sa2->setChecked(true);
  EXPECT_EQ(header, defaultSamiHeader);

  // A change made while the editor is open is overwritten when it closes.
  QTest::mouseClick(form->hbtn, Qt::LeftButton);
  // The output handler clears the header while the editor still holds the SAMI text.
  form->sv2->setChecked(true);
  EXPECT_EQ(header, "");
  QTest::mouseClick(form->hbtn, Qt::LeftButton);  // already open: no reload
  EXPECT_EQ(HeaderFromMemo(*hd->hd), defaultSamiHeader);
  hd->close();
  // Closing writes the memo's text back over the cleared header.
  EXPECT_EQ(header, defaultSamiHeader);

  // An untouched header goes back byte for byte, also when it is not UTF-8.
  header =
      "[TITLE]Gr\xFC\xDF"
      "e\r\n[AUTHOR]\xA0";
  QTest::mouseClick(form->hbtn, Qt::LeftButton);
  hd->close();
  EXPECT_EQ(header,
            "[TITLE]Gr\xFC\xDF"
            "e\r\n[AUTHOR]\xA0");
}

// A file in a code page shows its letters in the preview, before and after a conversion to
// WebVTT (which is UTF-8), and a header typed for it is written in its code page.
TEST_F(WindowTest, PreviewsShowACodePageFilesLetters) {
  const std::string cyrillic = "Мы должны уехать до рассвета, иначе будет поздно.";
  const std::string cp1251 =
      "\xcc\xfb \xe4\xee\xeb\xe6\xed\xfb \xf3\xe5\xf5\xe0\xf2\xfc \xe4\xee "
      "\xf0\xe0\xf1\xf1\xe2\xe5\xf2\xe0, \xe8\xed\xe0\xf7\xe5 \xe1\xf3\xe4\xe5\xf2 "
      "\xef\xee\xe7\xe4\xed\xee.";
  Open(dir.Write("ru.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + cp1251 + "\r\n"));
  // The opened file holds only single-byte text, yet the preview must contain the sentence.
  EXPECT_NE(Str(form->previewform->pre->Text()).find(cyrillic), std::string::npos);
  // WebVTT is written as UTF-8, so the sentence must appear in the written bytes and in the
  // preview of the saved file.
  QTest::mouseClick(form->vt2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("ru.vtt"), 5);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_NE(ReadFile(dir.Path("ru.vtt")).find(cyrillic), std::string::npos);
  EXPECT_NE(Str(form->previewform->pre->Text()).find(cyrillic), std::string::npos);
}

TEST_F(WindowTest, TypedHeaderTakesTheEncodingOfItsSubtitleText) {
  const std::string& header = form->conv.settings.outputHeader;
  // Opens the editor, selects all so the typing replaces the old header, sends each character as a
  // key event carrying its text, and closes the editor to store the result.
  auto type = [&](const char* text) {
    QTest::mouseClick(form->hbtn, Qt::LeftButton);
    form->hdform->hd->selectAll();
    // Qt Test's typing knows only ASCII; a keyboard with umlauts sends text with its keys.
    for (QChar ch : QString::fromUtf8(text)) {
      QTest::sendKeyEvent(QTest::Press, form->hdform->hd, Qt::Key_unknown, QString(ch),
                          Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, form->hdform->hd, Qt::Key_unknown, QString(ch),
                          Qt::NoModifier);
    }
    form->hdform->close();
  };
  const std::string latinInput =
      dir.Write("latin.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nS\xFC\xDF\r\n");
  const std::string utf8Input =
      dir.Write("utf8.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nS\u00FC\u00DF\r\n");
  // SubViewer output keeps a typed header through the Opens below.
  QTest::mouseClick(form->sv2, Qt::LeftButton);

  // Nothing loaded yet: UTF-8. Loading a Windows-1252 file re-encodes the typed header.
  type("[TITLE]Gr\u00FC\u00DFe \u20AC");
  EXPECT_EQ(header, "[TITLE]Gr\u00FC\u00DFe \u20AC");
  // Opening the Windows-1252 file turns ü and ß into single bytes and the euro sign into 0x80.
  Open(latinInput);
  EXPECT_EQ(header,
            "[TITLE]Gr\xFC\xDF"
            "e \x80");

  // The saved file is Windows-1252 throughout.
  platform.ChooseFile(dir.Path("out.sub"), 2);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  const std::string saved = ReadFile(dir.Path("out.sub"));
  // rfind at position 0 checks that the saved file starts with the header line.
  EXPECT_EQ(saved.rfind("[TITLE]Gr\xFC\xDF"
                        "e \x80\r\n",
                        0),
            0u)
      << saved;
  EXPECT_NE(saved.find("S\xFC\xDF"), std::string::npos);
  // The saved file is not valid UTF-8, so no UTF-8 bytes were mixed in.
  EXPECT_FALSE(IsValidUtf8(saved));

  // Typed while Windows-1252 is loaded: what it cannot hold becomes "?"; a UTF-8 file
  // brings the typed characters back.
  type("[TITLE]\u0101\u00E4");
  // ā has no Windows-1252 byte and becomes "?", while ä becomes 0xE4.
  EXPECT_EQ(header, "[TITLE]?\xE4");
  Open(utf8Input);
  // The typed characters are kept apart from their encoded bytes, so the UTF-8 file restores ā
  // instead of the "?".
  EXPECT_EQ(header, "[TITLE]\u0101\u00E4");

  // A header the output buttons set since is left alone by the next file.
  QTest::mouseClick(form->sa2, Qt::LeftButton);
  // A header set by an output button is not re-encoded for the next file.
  Open(latinInput);
  EXPECT_EQ(header, defaultSamiHeader);
  // Shown and closed untouched, a header keeps its bytes whatever is loaded.
  QTest::mouseClick(form->hbtn, Qt::LeftButton);
  form->hdform->close();
  EXPECT_EQ(header, defaultSamiHeader);
}

TEST_F(WindowTest, AboutBoxLinksAndClosing) {
  QTest::mouseClick(form->Button4, Qt::LeftButton);  // the about box
  TInfoform* info = form->Infoform;
  ASSERT_TRUE(info->isVisible());
  EXPECT_EQ(Str(info->windowTitle()), "Info");
  EXPECT_EQ(Str(info->Label1->text()), "Velmora v1.2");
  EXPECT_TRUE(info->OK->isDefault());
  EXPECT_FALSE(info->Image1->pixmap().isNull());
  EXPECT_FALSE(info->Image2->pixmap().isNull());

  // Reads the label's text colour from its palette.
  auto colour = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
  // Pressing the link label turns it red and releasing turns it navy; the press and release
  // together open its link.
  QTest::mousePress(info->Label4, Qt::LeftButton);
  EXPECT_EQ(colour(info->Label4), QColor(255, 0, 0));
  QTest::mouseRelease(info->Label4, Qt::LeftButton);
  EXPECT_EQ(colour(info->Label4), QColor(0, 0, 128));
  // A right click opens nothing; the left click opens the second link, so exactly two entries are
  // recorded.
  QTest::mouseClick(info->Label9, Qt::RightButton);
  QTest::mouseClick(info->Label9, Qt::LeftButton);
  EXPECT_EQ(platform.opened, (std::vector<std::string>{"mailto:velmora@example.org",
                                                       "https://velmora.example.org"}));

  // Escape and Return each close the about box.
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  QTest::keyClick(info, Qt::Key_Return);
  EXPECT_FALSE(info->isVisible());
}

// The help file is looked for in the folder of the running executable, and opening it raises no
// message.
TEST_F(WindowTest, HelpOpensTheFileBesideTheProgram) {
  QTest::mouseClick(form->Button3, Qt::LeftButton);  // help
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0], Str(QCoreApplication::applicationDirPath()) + "/Hilfe.chm");
  EXPECT_TRUE(platform.messages.empty());
}

// A dropped Latin-1 name on a UTF-8 system shows with a replacement character in the dialog;
// confirmed as proposed, or in another folder, the written file keeps the source's bytes.
TEST(QtPlatformPieces, ConfirmedProposalKeepsTheNamesBytes) {
  // The proposal's file name contains a byte that is not valid UTF-8, so decoding and encoding it
  // again does not give back the same bytes.
  TempDir dir;
  const std::string proposed = dir.Path("alt\xE9.vtt");
  const QString shown = QFile::decodeName(proposed.c_str());
  // What the dialog would hand back as bytes: replacement characters, not the source's "\xE9".
  ASSERT_NE(QFile::encodeName(shown).toStdString(), proposed);
  const std::string other = dir.Path("sub");
  std::filesystem::create_directory(other);
  const struct {
    QString chosen;
    std::string expected;
  } cases[] = {
      {shown, proposed},
      {QFile::decodeName(other.c_str()) + "/" + QFileInfo(shown).fileName(),
       other + "/alt\xE9.vtt"},
      {QFile::decodeName(dir.Path("neu.vtt").c_str()), dir.Path("neu.vtt")},
  };
  // Choosing the shown proposal returns the proposal's bytes. The same name in another folder
  // keeps those bytes under the new folder, and a new name is simply encoded.
  for (const auto& k : cases) {
    EXPECT_EQ(QtPlatform::ConfirmedFileName(proposed, k.chosen), k.expected)
        << k.chosen.toStdString();
  }
  // Without a proposal the choice is just encoded.
  EXPECT_EQ(QtPlatform::ConfirmedFileName("", shown), QFile::encodeName(shown).toStdString());
}

TEST(QtPlatformPieces, FilterListBecomesQtNameFilters) {
  // Each "description|patterns" pair becomes one Qt name filter built from the description alone,
  // which already lists the patterns.
  EXPECT_EQ(QtPlatform::NameFilters(TForm1::kSaveFilter),
            QStringList(
                {"SubRip Dateien (*.srt)", "SubViewer Dateien (*.sub)", "MicroDVD Dateien (*.sub)",
                 "SAMI Dateien (*.smi)", "WebVTT Dateien (*.vtt)",
                 "Advanced SubStation Alpha Dateien (*.ass *.ssa)",
                 "TTML Dateien (*.ttml *.dfxp *.xml)", "Textdateien (*.txt)", "Alle Dateien (*)"}));
  // The window asks its own overwrite question, so the Qt dialog must not ask a second one; index
  // 4 selects the SAMI entry and its suffix.
  auto dialog = QtPlatform::MakeFileDialog({TForm1::kSaveFilter, 4, "smi", ""}, true, nullptr);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(dialog->selectedNameFilter(), "SAMI Dateien (*.smi)");
  EXPECT_EQ(dialog->defaultSuffix(), "smi");
  // Choosing another filter in the dialog changes the extension a typed name gets.
  auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  // Starting from SAMI, Up walks to MicroDVD, SubViewer and SubRip, and Down walks back through
  // the list to "Alle Dateien", which gives no suffix. The suffix is always the first pattern of
  // the current entry.
  const std::pair<Qt::Key, const char*> steps[] = {
      {Qt::Key_Up, "sub"},    {Qt::Key_Up, "sub"},   {Qt::Key_Up, "srt"},   {Qt::Key_Down, "sub"},
      {Qt::Key_Down, "sub"},  {Qt::Key_Down, "smi"}, {Qt::Key_Down, "vtt"}, {Qt::Key_Down, "ass"},
      {Qt::Key_Down, "ttml"}, {Qt::Key_Down, "txt"}, {Qt::Key_Down, ""}};
  for (const auto& [key, suffix] : steps) {
    QTest::keyClick(types, key);
    EXPECT_EQ(Str(dialog->defaultSuffix()), suffix) << Str(types->currentText());
  }
}

TEST(QtPlatformPieces, MessageTextIsNeverMarkup) {
  // The text goes in as plain text, so "<BODY>" is shown as written and not taken as a tag.
  auto box = QtPlatform::MakeMessageBox("Keine SAMI Datei: <BODY> Tag fehlt!", "Fehler",
                                        MessageIcon::Error, MessageButtons::Ok, nullptr);
  EXPECT_EQ(Str(box->textView->toPlainText()), "Keine SAMI Datei: <BODY> Tag fehlt!");
  EXPECT_EQ(box->windowTitle(), "Fehler");
  // The icon must equal the style's own critical icon at the style's message-box icon size.
  const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  EXPECT_EQ(box->iconLabel->pixmap().toImage(),
            box->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(size).toImage());
  EXPECT_EQ(box->buttonBox->standardButtons(), QDialogButtonBox::Ok);
  auto question = QtPlatform::MakeMessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                                             MessageButtons::YesNo, nullptr);
  EXPECT_EQ(question->buttonBox->standardButtons(), QDialogButtonBox::Yes | QDialogButtonBox::No);
}

// Return answers Yes and Escape answers No, and either key closes the box.
TEST(QtPlatformPieces, QuestionAnswersYesToEnterAndNoToEscape) {
  const std::pair<Qt::Key, MessageAnswer> keys[] = {{Qt::Key_Return, MessageAnswer::Yes},
                                                    {Qt::Key_Escape, MessageAnswer::No}};
  for (const auto& [key, answer] : keys) {
    auto box = QtPlatform::MakeMessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                                          MessageButtons::YesNo, nullptr);
    box->show();
    QApplication::setActiveWindow(box.get());
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->Answer(), answer);
  }
}

TEST(QtPlatformPieces, QtsOwnButtonsSpeakTheDesktopsLanguage) {
  // The German translation of Qt's own strings must be present on the test machine.
  QTranslator german;
  ASSERT_TRUE(LoadQtTranslations(german, QLocale(QLocale::German, QLocale::Germany)))
      << "Qt's translations are missing (qt6-translations-l10n)";
  QCoreApplication::installTranslator(&german);
  auto question = QtPlatform::MakeMessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                                             MessageButtons::YesNo, nullptr);
  auto dialog = QtPlatform::MakeFileDialog({TForm1::kSaveFilter, 4, "", ""}, true, nullptr);
  // The translator is removed before the texts are read, so they must already have been fixed when
  // the boxes were made.
  QCoreApplication::removeTranslator(&german);
  EXPECT_EQ(Str(question->buttonBox->button(QDialogButtonBox::Yes)->text()), "&Ja");
  EXPECT_EQ(Str(question->buttonBox->button(QDialogButtonBox::No)->text()), "&Nein");
  EXPECT_EQ(Str(dialog->labelText(QFileDialog::Reject)), "Abbrechen");
}

// The boxes are measured against the primary screen's available area.
TEST(QtPlatformPieces, MessageBoxNeverOutgrowsTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "Zeile " + std::to_string(i) + " der Eingabe\r\n";
  const struct {
    const char* name;
    std::string text;
    bool scrolls;
  } cases[] = {
      {"short", "Datei x.srt kann nicht geöffnet werden.", false},
      {"many lines", lines, true},
      {"one endless word", "Datei /" + std::string(20000, 'a') + " fehlt.", true},
      {"long words and blanks",
       [] {
         std::string t;
         for (int i = 0; i < 3000; ++i) t += "Untertiteldateiumwandlung ";
         return t;
       }(),
       true},
  };
  // Each box is shown and laid out before its frame is measured; its buttons must stay visible.
  for (const auto& c : cases) {
    auto box = QtPlatform::MakeMessageBox(c.text, "Velmora", MessageIcon::Error, MessageButtons::Ok,
                                          nullptr);
    box->show();
    QApplication::processEvents();
    EXPECT_LE(box->frameGeometry().width(), screen.width()) << c.name;
    EXPECT_LE(box->frameGeometry().height(), screen.height()) << c.name;
    EXPECT_TRUE(box->buttonBox->isVisible()) << c.name;
    // Nothing is cut: what does not fit scrolls.
    EXPECT_EQ(box->textView->verticalScrollBar()->maximum() > 0, c.scrolls) << c.name;
    // Lengths are compared after CR LF becomes LF, as the text view holds it, to show no text was
    // cut.
    EXPECT_EQ(box->textView->toPlainText().size(),
              QString::fromStdString(c.text).replace("\r\n", "\n").size())
        << c.name;
  }
}

}  // namespace
}  // namespace velmora
