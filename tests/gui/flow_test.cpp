// The conversion flow around the user's files: which failures offer the repair reading, a
// file the detection does not know, a target that is the file being converted, dropped names
// as the file manager gave their bytes.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "gui/platform/messagedialog.h"
#include "gui/platform/qtplatform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// The ten-line SubRip file as a Windows editor saves "Unicode": UTF-16 LE with its mark, which
// the strict detection knows as nothing.
std::string Utf16SubRip() {
  std::string bytes = "\xFF\xFE";
  for (char c : std::string(kTenLineSubRip)) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

constexpr const char* kShortField =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,5 \r\nB\r\n";

class FlowTest : public WindowTest {
 protected:
  void OpenFile(const std::string& path) {
    platform.ChooseFile(path, 1);
    ClickOpen();
  }
  void ConvertTo(const std::string& target) {
    platform.ChooseFile(target, 1);
    ClickConvert();
  }
  // Drops a text/uri-list exactly as written, as a file manager sends it.
  void DropUriList(const QByteArray& list) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), list);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->GroupBox1, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->GroupBox1, &drop);
    QApplication::processEvents();
  }
};

// Reading the input again can mend what went wrong reading it, never a target that cannot be
// made: only the first kind of failure offers "Reparieren".
TEST_F(FlowTest, RepairIsOfferedForTheInputsFailuresOnly) {
  const struct {
    const char* input;
    const char* target;
    MessageButtons buttons;
    const char* says;
  } cases[] = {
      {kShortField, "out.srt", MessageButtons::OkRepair, "kein gültiger Integerwert"},
      {kTenLineSubRip, "no such folder/out.srt", MessageButtons::Ok, "kann nicht erstellt"},
      {kShortField, "no such folder/out.srt", MessageButtons::OkRepair, "kein gültiger"},
  };
  for (const auto& c : cases) {
    platform.messages.clear();
    OpenFile(dir.Write("in.srt", c.input));
    QTest::mouseClick(form->sr2, Qt::LeftButton);
    ConvertTo(dir.Path(c.target));
    ASSERT_EQ(platform.messages.size(), 1u) << c.target;
    EXPECT_EQ(platform.messages[0].buttons, c.buttons) << c.target;
    EXPECT_NE(platform.messages[0].text.find(c.says), std::string::npos)
        << platform.messages[0].text;
  }
  // A dropped file whose target cannot be made: the same plain failure box.
  platform.messages.clear();
  platform.ChooseFile(dir.Path("no such folder/out.srt"), 1);
  ASSERT_TRUE(Drop({dir.Write("good.srt", kTenLineSubRip)}));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::Ok);
}

// A UTF-16 SubRip file after a SAMI or MicroDVD file: the detection knows none, and the format
// the earlier file's detection left selected must not read it into an empty output.
TEST_F(FlowTest, UndetectedFileIsNotReadWithTheFormatAnEarlierFileLeft) {
  const std::string unknown = dir.Write("unicode.srt", Utf16SubRip());
  const std::string expectedBox = "Das Format der Datei " + unknown + " wurde nicht erkannt.";
  for (int earlier : {kSami, kMicroDvd}) {
    platform.messages.clear();
    std::filesystem::remove(dir.Path("out.srt"));
    OpenFile(dir.Write("earlier.txt", Sample(earlier)));
    ASSERT_EQ(form->conv.settings.inputFormat, earlier);
    OpenFile(unknown);
    QTest::mouseClick(form->sr2, Qt::LeftButton);
    ConvertTo(dir.Path("out.srt"));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, expectedBox);
    EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
  }

  // "Reparieren" reads it by its content and writes it.
  platform.messages.clear();
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  ConvertTo(dir.Path("out.srt"));
  EXPECT_NE(ReadFile(dir.Path("out.srt")).find("line two"), std::string::npos);
}

TEST_F(FlowTest, FormatTheUserChoseReadsAnUndetectedFileAsBefore) {
  const std::string unknown = dir.Write("unicode.srt", Utf16SubRip());
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  // The layout's SubRip, a click on another format, a click on the one already selected: the
  // reader of that format reads the file and says what it says of it.
  const struct {
    int earlier;          // the format of a file opened before, 0 for none
    QRadioButton* click;  // the user's click after opening the file, or none
    std::string says;
  } cases[] = {{0, nullptr, "'\\x00' ist kein gültiger Integerwert."},
               {kSami, form->sr1, "'\\x00' ist kein gültiger Integerwert."},
               {kSami, form->sa1, "Keine SAMI Datei: <BODY> Tag fehlt!"}};
  for (const auto& c : cases) {
    platform.messages.clear();
    if (c.earlier != 0) OpenFile(dir.Write("earlier.txt", Sample(c.earlier)));
    OpenFile(unknown);
    if (c.click) QTest::mouseClick(c.click, Qt::LeftButton);
    ConvertTo(dir.Path("out.srt"));
    ASSERT_FALSE(platform.messages.empty());
    EXPECT_EQ(platform.messages[0].text, c.says);
  }
}

TEST_F(FlowTest, UndetectedFileInADropBatchStopsTheBatchWithTheRepairOffer) {
  const std::string sami = dir.Write("first.smi", Sample(kSami));
  const std::string unknown = dir.Write("unicode.srt", Utf16SubRip());
  const std::string after = dir.Write("after.srt", kTenLineSubRip);
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("a.srt"), 1);
  ASSERT_TRUE(Drop({sami, unknown, after}));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("a.srt")));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Das Format der Datei " + unknown + " wurde nicht erkannt.");
  EXPECT_EQ(platform.dialogs.size(), 1u);

  // With "Reparieren" the file is read by its content and the batch goes on.
  platform.messages.clear();
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.ChooseFile(dir.Path("a.srt"), 1);
  platform.messageAnswers.push_back(MessageAnswer::Yes);  // replace the first a.srt
  platform.ChooseFile(dir.Path("b.srt"), 1);
  platform.ChooseFile(dir.Path("c.srt"), 1);
  ASSERT_TRUE(Drop({sami, unknown, after}));
  EXPECT_NE(ReadFile(dir.Path("b.srt")).find("line two"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.Path("c.srt")), kTenLineSubRip);
}

TEST_F(FlowTest, DropNeverProposesTheDroppedFileItself) {
  const std::string film = dir.Write("film.srt", kTenLineSubRip);
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.CancelDialog();
  ASSERT_TRUE(Drop({film}));
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("film (2).srt"));
  // The first number that is free.
  dir.Write("film (2).srt", "");
  platform.CancelDialog();
  ASSERT_TRUE(Drop({film}));
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("film (3).srt"));
  // Another output format proposes the file's name with its extension, as before.
  QTest::mouseClick(form->sa2, Qt::LeftButton);
  platform.CancelDialog();
  ASSERT_TRUE(Drop({film}));
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("film.smi"));
}

// Chosen all the same, the source gets a question of its own whose default is No, from a drop
// and from the main window's save dialog.
TEST_F(FlowTest, ChoosingTheSourceAsTargetAsksWhetherToReplaceTheFileBeingConverted) {
  const std::string film = dir.Write("film.srt", kTenLineSubRip);
  const std::string question =
      film + " ist die Datei, die gerade umgewandelt wird. Mit dem Ergebnis überschreiben?";
  // Doubled times, so that a replaced source shows.
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.inputAnswers.push_back("2");
  QTest::mouseClick(form->fbtn, Qt::LeftButton);

  platform.ChooseFile(film, 1);
  platform.messageAnswers.push_back(MessageAnswer::No);
  ASSERT_TRUE(Drop({film}));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, question);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNoDefaultNo);
  EXPECT_EQ(ReadFile(film), kTenLineSubRip);

  platform.messages.clear();
  OpenFile(film);
  platform.messageAnswers.push_back(MessageAnswer::Yes);
  ConvertTo(film);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, question);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNoDefaultNo);
  EXPECT_NE(ReadFile(film), kTenLineSubRip);

  // Another existing file gets the usual question.
  platform.messages.clear();
  platform.messageAnswers.push_back(MessageAnswer::No);
  ConvertTo(dir.Write("other.srt", ""));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Überschreiben?");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNo);
}

TEST(SourceQuestion, EnterAndEscapeAnswerNoAndOnlyYesItselfReplaces) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    auto box = QtPlatform::MakeMessageBox("film.srt?", "Achtung", MessageIcon::Warning,
                                          MessageButtons::YesNoDefaultNo, nullptr);
    box->show();
    QApplication::setActiveWindow(box.get());
    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.get(), key);
    QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 1000);
    EXPECT_EQ(box->Answer(), MessageAnswer::No) << key;
  }
  auto box = QtPlatform::MakeMessageBox("film.srt?", "Achtung", MessageIcon::Warning,
                                        MessageButtons::YesNoDefaultNo, nullptr);
  QPushButton* yes = box->buttonBox->button(QDialogButtonBox::Yes);
  QPushButton* no = box->buttonBox->button(QDialogButtonBox::No);
  EXPECT_TRUE(no->isDefault());
  EXPECT_FALSE(yes->isDefault());
  box->show();
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_EQ(box->Answer(), MessageAnswer::Yes);
}

// A name that is no UTF-8 reaches the file system with its own bytes, as --open's does.
TEST_F(FlowTest, DroppedNameThatIsNoUtf8KeepsItsBytes) {
  const std::string old = dir.Write("alt\xE4.srt", kTenLineSubRip);
  QTest::mouseClick(form->sr2, Qt::LeftButton);
  platform.ChooseFile(dir.Path("out.srt"), 1);
  const QByteArray folder = QUrl::fromLocalFile(QString::fromStdString(dir.path)).toEncoded();
  DropUriList("# from a file manager\r\n" + folder + "/alt%E4.srt\r\n");
  EXPECT_TRUE(platform.messages.empty()) << platform.messages[0].text;
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].request.about, old);
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kTenLineSubRip);
}

TEST(DroppedNames, SaveDialogTitleEscapesControlBytesAsTheMainTitleDoes) {
  FileDialogRequest request{TForm1::kSaveFilter, 1, "", "/tmp/x.srt"};
  request.about = "/home/anna/a\x1B[31mb\x07.srt";
  auto dialog = QtPlatform::MakeFileDialog(request, true, nullptr);
  const QString title = dialog->windowTitle();
  EXPECT_FALSE(title.contains(QChar(0x1B)));
  EXPECT_FALSE(title.contains(QChar(0x07)));
  EXPECT_TRUE(title.endsWith(Display(EscapeControls("a\x1B[31mb\x07.srt")))) << Str(title);
  // Without a file the dialog still has a title: the desktop's dialog shows none otherwise.
  auto plain = QtPlatform::MakeFileDialog({TForm1::kSaveFilter, 1, "", ""}, true, nullptr);
  EXPECT_FALSE(plain->windowTitle().isEmpty());
}

}  // namespace
}  // namespace velmora
