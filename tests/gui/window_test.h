#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "core/converter.h"
#include "core/formattable.h"
#include "gui/mainform.h"
#include "gui/widgets.h"
#include "tests/gui/scripted_platform.h"
#include "tests/support.h"

namespace velmora {

inline std::string Str(const QString& s) {
  return s.toStdString();
}

// Ten lines: the first cue's time line is line 1, so reading it reports (1 + 1) × 100 / 10.
inline constexpr const char* kTenLineSubRip =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nline two\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,500\r\nTwo\r\nline two\r\n\r\n";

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

  // Opens a file through the open button, answering the dialog with it.
  void Open(const std::string& path, int filterIndex = 1) {
    platform.ChooseFile(path, filterIndex);
    form->Button1Click();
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
