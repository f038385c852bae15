// The conversion flow where it needs the window: a format the user chose with its button for
// a file the detection does not know, the source question's box at the keyboard, dropped names
// as the file manager gave their bytes. What the flow does without a window is tested in
// tests/flow.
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
