// The repair reading in the window: the "Reparieren" button of the failure box and of the
// no-cue box, the class chooser, the report after the save.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "gui/platform/messagedialog.h"
#include "gui/platform/qtplatform.h"
#include "lang/languagefile.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// One good cue, then a time line that the strict reading fails on.
constexpr const char* kShortField =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,5 \r\nB\r\n";
constexpr const char* kShortFieldRepaired =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,005\r\nB\r\n\r\n";

constexpr const char* kTwoClasses =
    "<SAMI><HEAD><STYLE>.ENCC {lang:en-US;} .KRCC {lang:ko-KR;}</STYLE></HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=ENCC>Hello\r\n<SYNC Start=1000><P Class=KRCC>Annyeong\r\n"
    "<SYNC Start=2000><P Class=ENCC>&nbsp;\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
    "</BODY></SAMI>\r\n";

class RepairTest : public WindowTest {
 protected:
  // Opens input and converts it to SubRip in target, as a user does with the two buttons.
  void Convert(const std::string& input, const std::string& target) {
    platform.ChooseFile(input, 1);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QTest::mouseClick(form->sr2, Qt::LeftButton);
    platform.ChooseFile(target, 1);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
  }
};

TEST_F(RepairTest, FailureBoxOffersRepairAndOkKeepsTheFailure) {
  const std::string input = dir.Write("short.srt", kShortField);
  Convert(input, dir.Path("out.srt"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "'5 ' ist kein gültiger Integerwert.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
}

TEST_F(RepairTest, RepairInTheFailureBoxConvertsAndReportsAfterTheSave) {
  const std::string input = dir.Write("short.srt", kShortField);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  Convert(input, dir.Path("out.srt"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kShortFieldRepaired);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1].text,
            "'" + input +
                "', Zeile 6: Zeitzeile '00:00:03,000 --> 00:00:04,5' gelesen als 00:00:03,000 "
                "--> 00:00:04,005.");
  EXPECT_EQ(platform.messages[1].icon, MessageIcon::Warning);
}

// The frame rate a MicroDVD file declares counts for that file: the next file is read at the
// window's rate again.
TEST_F(RepairTest, FrameRateOfARepairedFileStaysWithThatFile) {
  const std::string declared =
      dir.Write("declared.sub", "{1}{1}23.976\r\n{24}{48}A\r\n{x}{y}bad\r\n");
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  Convert(declared, dir.Path("declared.srt"));
  EXPECT_EQ(ReadFile(dir.Path("declared.srt")), "1\r\n00:00:01,001 --> 00:00:02,002\r\nA\r\n\r\n");
  platform.messages.clear();
  Convert(dir.Write("plain.sub", "{24}{48}B\r\n"), dir.Path("plain.srt"));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(ReadFile(dir.Path("plain.srt")), "1\r\n00:00:00,960 --> 00:00:01,920\r\nB\r\n\r\n");
}

TEST_F(RepairTest, DroppedFileIsRepairedAndTheBatchGoesOn) {
  const std::string bad = dir.Write("short.srt", kShortField);
  const std::string good = dir.Write("good.srt", kTenLineSubRip);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("a.srt"), 1);
  platform.ChooseFile(dir.Path("b.srt"), 1);
  EXPECT_TRUE(Drop({bad, good}));
  EXPECT_EQ(ReadFile(dir.Path("a.srt")), kShortFieldRepaired);
  // The next file is read strictly again.
  EXPECT_EQ(ReadFile(dir.Path("b.srt")), kTenLineSubRip);
  EXPECT_EQ(form->LoadedReading(), Reading::Strict);
}

TEST_F(RepairTest, NoCueBoxOfAClassFileOffersRepairAndTheUserPicksTheClass) {
  const std::string input = dir.Write("classes.smi", kTwoClasses);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.itemAnswers.push_back("KRCC");
  Convert(input, dir.Path("out.srt"));
  ASSERT_EQ(platform.itemLists.size(), 1u);
  EXPECT_EQ(platform.itemLists[0], (std::vector<std::string>{"ENCC", "KRCC"}));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")),
            "1\r\n00:00:01,000 --> 00:00:02,000\r\nAnnyeong\r\n\r\n");
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, "Warnung: " + input + " enthält keine Untertitel.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_EQ(platform.messages[1].text,
            "'" + input +
                "', Zeile 3: 2 Absätze der Klasse ENCC nicht gelesen, gelesen ist die "
                "Klasse KRCC.");
}

// Class names come from the file: the chooser shows them as messages quote them, long ones cut
// with "…" and control bytes escaped, and still reads the class picked.
TEST_F(RepairTest, ChooserShowsLongAndControlNamesCutAndEscaped) {
  const std::string longA = std::string(300, 'L') + "A";
  const std::string longB = std::string(300, 'L') + "B";
  const std::string input =
      dir.Write("classes.smi",
                "<SAMI><BODY>\r\n<SYNC Start=1000><P Class=\"E\x1B[2JN\">Escaped\r\n"
                "<SYNC Start=1000><P Class=" +
                    longA +
                    ">First\r\n"
                    "<SYNC Start=1000><P Class=" +
                    longB +
                    ">Second\r\n"
                    "<SYNC Start=2000><P Class=" +
                    longA + ">&nbsp;\r\n</BODY></SAMI>\r\n");
  const std::string shownLong = std::string(79, 'L') + "…";
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.itemAnswers.push_back(shownLong + " (3)");
  Convert(input, dir.Path("out.srt"));
  ASSERT_EQ(platform.itemLists.size(), 1u);
  EXPECT_EQ(platform.itemLists[0],
            (std::vector<std::string>{"E\\x1B[2JN", shownLong, shownLong + " (3)"}));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "1\r\n00:00:01,000 --> 00:00:06,000\r\nSecond\r\n\r\n");
}

TEST_F(RepairTest, CancelledClassChoiceLeavesTheSavedFile) {
  const std::string input = dir.Write("classes.smi", kTwoClasses);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.itemAnswers.push_back(std::nullopt);
  Convert(input, dir.Path("out.srt"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "");
  EXPECT_EQ(platform.messages.size(), 1u);
}

TEST(RepairBox, RepairButtonAnswersRepairWhileEnterAndEscapeKeepOk) {
  auto click = QtPlatform::MakeMessageBox("x", "Fehler", MessageIcon::Error,
                                          MessageButtons::OkRepair, nullptr, "&Reparieren");
  auto* repair = click->findChild<QPushButton*>(QStringLiteral("repairButton"));
  ASSERT_NE(repair, nullptr);
  EXPECT_EQ(Str(repair->text()), "&Reparieren");
  EXPECT_EQ(click->buttonBox->standardButtons(), QDialogButtonBox::Ok);
  click->show();
  QTest::mouseClick(repair, Qt::LeftButton);
  EXPECT_FALSE(click->isVisible());
  EXPECT_EQ(click->Answer(), MessageAnswer::Repair);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    auto box = QtPlatform::MakeMessageBox("x", "Fehler", MessageIcon::Error,
                                          MessageButtons::OkRepair, nullptr, "&Reparieren");
    box->show();
    QApplication::setActiveWindow(box.get());
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->Answer(), MessageAnswer::Ok);
  }
}

TEST_F(RepairTest, LanguageFileNamesTheButtonAndAnOlderFileKeepsTheDefault) {
  std::string lines;
  for (int i = 0; i < 57; ++i) lines += "L" + std::to_string(i) + "\r\n";
  form->ladespr(dir.Write("old.lng", lines));
  EXPECT_EQ(platform.RepairCaption(), "&Reparieren");
  form->ladespr(dir.Write("new.lng", lines + "&WebVTT\r\nWebVTT (*.vtt)|*.vtt\r\n&Repair\r\n"));
  EXPECT_EQ(platform.RepairCaption(), "&Repair");
}

}  // namespace
}  // namespace velmora
