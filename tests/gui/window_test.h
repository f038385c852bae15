#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "core/converter.h"
#include "core/formattable.h"
#include "gui/mainform.h"
#include "gui/widgets.h"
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
  std::string Sample(int code) { return std::string(FindFormat(code)->sample); }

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

}  // namespace velmora
