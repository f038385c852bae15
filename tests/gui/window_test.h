#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "core/converter.h"
#include "core/formats/subrip.h"
#include "core/formattable.h"
#include "gui/mainform.h"
#include "gui/widgets.h"
#include "tests/cli/console.h"
#include "tests/flow/inputs.h"
#include "tests/gui/scripted_platform.h"
#include "tests/support.h"

namespace velmora {

inline std::string Str(const QString& s) {
  return s.toStdString();
}

// The window as drawn for five format rows is 338 x 506; each further row of the format table
// adds its pitch to both halves.
inline constexpr int kRowPitch = 15;
inline int RowsGrow() {
  return kRowPitch * (static_cast<int>(Formats().size()) - 5);
}
inline QSize OpeningSize() {
  return QSize(338, 506 + 2 * RowsGrow());
}

// A format table of sixteen rows for the window alone: the real rows, then nine more made from
// them under names of their own, so that the further formats count frames (from MicroDVD) or
// write a header (from SAMI) as real ones do. The window takes its rows, captions and samples
// from the table it is given; the core knows none of the made-up formats.
struct MadeUpFormat {
  std::string_view key, caption, sample;
};
inline constexpr MadeUpFormat kMadeUpFormats[] = {
    {"ql", "&Quill lines", "Quill\r\n"},  {"ya", "&Yarrow script", "Yarrow\r\n"},
    {"ju", "&Juniper", "Juniper\r\n"},    {"xy", "&Xylo text", "Xylo\r\n"},
    {"ni", "&Nimbus cues", "Nimbus\r\n"}, {"gm", "&Gamma", "Gamma\r\n"},
    {"gr", "&Grove lines", "Grove\r\n"},  {"ce", "&Cedar", "Cedar\r\n"},
    {"wr", "&Wren captions", "Wren\r\n"},
};
inline std::vector<FormatInfo> SixteenFormats() {
  std::vector<FormatInfo> rows(Formats().begin(), Formats().end());
  // Each made-up row copies a real one, from MicroDVD on: frames, header, and so on.
  for (size_t i = 0; i < std::size(kMadeUpFormats); ++i) {
    FormatInfo row = Formats()[(i + 2) % Formats().size()];
    row.code = FormatCode{static_cast<int32_t>(rows.size() + 1)};
    row.identity.key = kMadeUpFormats[i].key;
    row.identity.caption = kMadeUpFormats[i].caption;
    row.identity.sample = kMadeUpFormats[i].sample;
    rows.push_back(row);
  }
  return rows;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qApp->installEventFilter(&hints);
    form = std::make_unique<TForm1>(platform);
    form->FormCreate();
    form->CreateSecondaryForms();
    form->show();
  }
  void TearDown() override { qApp->removeEventFilter(&hints); }

  template <typename T = QWidget>
  T* Find(const char* name) {
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::string Sample(int code) { return std::string(FindFormat(code)->identity.sample); }

  // The user's buttons: "&Datei öffnen" is the widget Button2, "&Konvertieren" Button1.
  void ClickOpen() { QTest::mouseClick(form->Button2, Qt::LeftButton); }
  void ClickConvert() { QTest::mouseClick(form->Button1, Qt::LeftButton); }
  // Enter, wherever the focus is in the window, presses the default button.
  void PressEnter() { QTest::keyClick(form->inp, Qt::Key_Return); }
  // Opens a file through the open button, answering the dialog with it.
  void Open(const std::string& path, int filterIndex = 1) {
    platform.ChooseFile(path, filterIndex);
    ClickOpen();
  }
  // Drops files as a file manager does: their addresses as text/uri-list onto the input
  // group box. The batch runs once the drop has been acknowledged, so the events are
  // processed before this returns. False when the window refused the drag.
  bool Drop(const std::vector<std::string>& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->GroupBox1, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->GroupBox1, &drop);
    QApplication::processEvents();
    return drop.isAccepted();
  }
  // What the core alone writes for the same input and settings.
  std::string Expected(const std::string& input, const ConversionSettings& settings) {
    Converter c;
    c.settings = settings;
    c.LoadInput(input);
    c.LiesDatei();
    const std::string target = dir.Path("expected.out");
    c.schreibdatei(target);
    return ReadFile(target);
  }

  ScriptedPlatform platform;
  HintTracker hints{platform};
  TempDir dir;
  std::unique_ptr<TForm1> form;
};

// One row of the format table, chosen on both sides of the window and converted there and
// back: the user's part (mouse or keyboard) is the test's, the checks are these.
class FormatRowTest : public WindowTest, public ::testing::WithParamInterface<FormatCode> {
 protected:
  // A rate that holds every time of kTenLineSubRip in whole frames, typed into the input box
  // for a format that counts frames.
  static constexpr const char* kFrameRate = "50";

  const FormatInfo& Row() const { return *FindFormat(GetParam()); }
  // The row's button on the input (1) or output (2) side.
  std::string SideName(int side) const {
    return std::string(Row().identity.key) + std::to_string(side);
  }
  QRadioButton* Side(int side) { return Find<QRadioButton>(SideName(side).c_str()); }
  // A format after the window's rows is an entry of the side's list instead.
  bool Listed() const { return Row().code > TForm1::kFormatRows; }
  QComboBox* List(int side) { return side == 1 ? form->moreList1 : form->moreList2; }
  // Where the keyboard is when the row is chosen on a side: its button or the side's list.
  std::string FocusName(int side) const {
    return Listed() ? "moreList" + std::to_string(side) : SideName(side);
  }
  QWidget* FocusTarget(int side) {
    return Listed() ? static_cast<QWidget*>(List(side)) : Side(side);
  }
  // Chooses the row on a side with the mouse: a click on its button, or on its entry in the
  // popup of the side's list.
  void ClickRow(int side) {
    if (!Listed()) {
      QTest::mouseClick(Side(side), Qt::LeftButton);
      return;
    }
    QComboBox* list = List(side);
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));
    // A release right after the popup opened is the opening click's own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QModelIndex entry = list->model()->index(Row().code - TForm1::kFormatRows - 1, 0);
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                      list->view()->visualRect(entry).center());
  }

  // What the user sees once the row is chosen on a side: the button selected, the sample in
  // that side's memo, the frame-rate and header buttons as the row says.
  void ExpectChosen(int side) {
    SCOPED_TRACE(SideName(side));
    const FormatInfo& row = Row();
    EXPECT_TRUE(Side(side)->isChecked());
    if (Listed()) {
      EXPECT_TRUE((side == 1 ? form->more1 : form->more2)->isChecked());
      EXPECT_EQ(Str(List(side)->currentText()), Str(WithoutAccelerator(Side(side)->text())));
    }
    QPlainTextEdit* memo = side == 1 ? form->inp : form->outp;
    EXPECT_EQ(Str(memo->toPlainText()), Str(DisplayText(Sample(row.code))));
    if (side == 1) {
      EXPECT_EQ(form->conv.settings.inputFormat, row.code);
      EXPECT_EQ(form->infrmbtn->isEnabled(), row.identity.countsFrames);
    } else {
      EXPECT_EQ(form->conv.settings.outputFormat, row.code);
      EXPECT_EQ(form->frmbtn->isEnabled(), row.identity.countsFrames);
      EXPECT_EQ(form->hbtn->isEnabled(), row.writing.header);
    }
  }

  // What the console writes for source and key, with the frame rate where a side counts
  // frames (only one side does here: the other is SubRip).
  std::string ConsoleWrites(const std::string& source, std::string_view key) {
    const std::string target = dir.Path("console.out");
    std::vector<std::string> args = {source, std::string(key), target};
    if (Row().identity.countsFrames) args.push_back(kFrameRate);
    const testing::CmdResult r = testing::RunCmd(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string written = ReadFile(target);
    std::filesystem::remove(target);
    return written;
  }

  // After the SubRip input was opened (detected) and converted to the row's format under a
  // name typed without extension: both dialogs offered the row's filter entry, and the file,
  // named with the row's extension, is what the console writes. Returns its name.
  std::string ExpectConvertedThere(const std::string& input) {
    const FormatInfo& row = Row();
    EXPECT_TRUE(form->sr1->isChecked());  // detected
    EXPECT_EQ(platform.dialogs.size(), 2u);
    if (platform.dialogs.size() < 2) return "";
    EXPECT_FALSE(platform.dialogs[0].save);
    EXPECT_EQ(platform.dialogs[0].request.filterIndex, row.code);
    EXPECT_TRUE(platform.dialogs[1].save);
    EXPECT_EQ(platform.dialogs[1].request.filterIndex, row.code);
    const std::string written = dir.Path("film." + std::string(row.identity.extension));
    EXPECT_TRUE(FileExists(written)) << written;
    EXPECT_EQ(ReadFile(written), ConsoleWrites(input, row.identity.key));
    return written;
  }

  // After the written file was opened (its format detected) and converted to SubRip: the file
  // is what the console writes of it, and the input again, with the mark of a format that
  // writes one.
  void ExpectConvertedBack(const std::string& written, const std::string& back) {
    EXPECT_EQ(ReadFile(back), ConsoleWrites(written, FormatKey(kSubRip)));
    const std::string mark = Row().text.marksUtf8 ? "\xEF\xBB\xBF" : "";
    EXPECT_EQ(ReadFile(back), mark + kTenLineSubRip);
    EXPECT_TRUE(platform.messages.empty()) << platform.messages.front().text;
  }
};

inline std::string FormatRowName(const ::testing::TestParamInfo<FormatCode>& info) {
  return std::string(FormatKey(info.param));
}

inline std::vector<FormatCode> EveryFormatCode() {
  std::vector<FormatCode> codes;
  for (const FormatInfo& f : Formats()) codes.push_back(f.code);
  return codes;
}

}  // namespace velmora
