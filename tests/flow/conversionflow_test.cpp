// The conversion flow without a window: what it asks through the platform, what it writes, and
// what the user sees of it in the window.
#include "gui/conversionflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formattable.h"
#include "tests/flow/scripted_answers.h"
#include "tests/support.h"

namespace velmora {
namespace {

constexpr const char* kOneCue = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n";

std::vector<FormatCode> EveryFormat() {
  std::vector<FormatCode> codes;
  for (const FormatInfo& f : Formats()) codes.push_back(f.code);
  return codes;
}

// What the user sees of the flow in the window.
struct Seen {
  struct PreviewWindow {
    bool shown = false;
    std::string caption;
    std::string encoding;
    std::string text;  // CR LF after every line, as the file holds it
    bool operator==(const PreviewWindow&) const = default;
  };
  std::string title;           // the file opened with the open button
  bool enterConverts = false;  // the default button: convert, else open
  bool canDetect = false;      // the detection button
  int progress = 55;           // the bar, as an earlier conversion left it
  std::string headerEncoding;  // the header editor's, which follows the input's
  PreviewWindow preview;
  bool operator==(const Seen&) const = default;
};

// A window reduced to what its user sees. Its format buttons are those of `buttons`; selecting
// one does what the window's radio button does, which runs its handler only when it changes.
class SeenWindow : public ConversionView {
 public:
  SeenWindow(Converter& conv, std::vector<FormatCode> buttons)
      : conv_(conv), buttons_(std::move(buttons)) {}

  ConversionFlow* flow = nullptr;
  Seen seen;

  bool SelectInputFormat(FormatCode code) override {
    if (std::find(buttons_.begin(), buttons_.end(), code) == buttons_.end()) return false;
    if (conv_.settings.inputFormat != code) {
      conv_.settings.inputFormat = code;
      flow->InputFormatSelected();
    }
    return true;
  }
  void FileOpened(const std::string& path) override {
    seen.title = path;
    seen.enterConverts = true;
  }
  void InputReady() override { seen.canDetect = true; }
  void EncodingDecided() override { seen.headerEncoding = conv_.InputEncoding().DisplayName(); }
  void ShowInPreview(const LineBuffer& lines, std::string_view caption, const Encoding& encoding,
                     Preview how) override {
    if (how == Preview::RefreshIfShown && !seen.preview.shown) return;
    seen.preview.caption = caption;
    seen.preview.encoding = encoding.DisplayName();
    seen.preview.text.clear();
    for (size_t i = 0; i < lines.Count(); ++i) seen.preview.text.append(lines[i]).append("\r\n");
    if (how == Preview::Show) seen.preview.shown = true;
  }
  void Converted() override { seen.enterConverts = false; }
  void ResetProgress() override { seen.progress = 0; }

 private:
  Converter& conv_;
  std::vector<FormatCode> buttons_;
};

class ConversionFlowTest : public ::testing::Test {
 protected:
  explicit ConversionFlowTest(std::vector<FormatCode> buttons = EveryFormat())
      : window(conv, std::move(buttons)),
        filters{std::string(OpenFilter())},
        flow(platform, conv, texts, filters, window, busy) {
    window.flow = &flow;
    conv.neverWaitForReader = true;
    ChooseOutputFormat(conv.settings, kSubRip);
  }

  void Open(const std::string& path) {
    platform.ChooseFile(path, 1);
    flow.Open();
  }
  void ConvertTo(const std::string& target) {
    platform.ChooseFile(target, 1);
    flow.Convert();
  }

  ScriptedAnswers platform;
  Converter conv;
  UiTexts texts;
  SeenWindow window;
  FileDialogFilters filters;
  bool busy = false;
  ConversionFlow flow;
  TempDir dir;
};

TEST_F(ConversionFlowTest, OpenAndConvertShowTheUserWhatTheyDid) {
  const std::string input = dir.Write("in.srt", kOneCue);
  conv.settings.inputFormat = kSami;  // as an earlier file left it
  Open(input);
  EXPECT_EQ(conv.settings.inputFormat, kSubRip);  // detected
  EXPECT_EQ(window.seen.title, input);
  EXPECT_TRUE(window.seen.enterConverts);
  EXPECT_TRUE(window.seen.canDetect);
  EXPECT_EQ(window.seen.progress, 0);
  EXPECT_EQ(window.seen.headerEncoding, "UTF-8");
  EXPECT_EQ(window.seen.preview,
            (Seen::PreviewWindow{true, "Vorschau der geöffneten Datei", "UTF-8", kOneCue}));

  // The user closes the preview: the saved file fills it, but it stays closed.
  window.seen.preview.shown = false;
  ConvertTo(dir.Path("out"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kOneCue);
  EXPECT_EQ(filters.sdFilterIndex, 1);
  EXPECT_FALSE(window.seen.enterConverts);
  EXPECT_EQ(window.seen.preview,
            (Seen::PreviewWindow{false, "Vorschau der gespeicherten Datei", "UTF-8", kOneCue}));

  // A code page chosen while the file is open decides its encoding again; the header editor
  // follows, and the preview only where it is shown.
  flow.ChooseEncoding("windows-1251");
  EXPECT_EQ(window.seen.headerEncoding, "windows-1251");
  EXPECT_EQ(window.seen.preview.caption, "Vorschau der gespeicherten Datei");
  window.seen.preview.shown = true;
  flow.ChooseEncoding("windows-1250");
  EXPECT_EQ(window.seen.preview,
            (Seen::PreviewWindow{true, "Vorschau der geöffneten Datei", "windows-1250", kOneCue}));

  // While the window is busy with another question, the buttons do nothing.
  const Seen before = window.seen;
  busy = true;
  flow.Open();
  flow.Convert();
  EXPECT_EQ(window.seen, before);
  EXPECT_EQ(platform.dialogs.size(), 2u);
}

// A window without a button for the format the detection found cannot select it: the file
// counts as undetected, so the format an earlier file's detection left is refused for it and
// the repair reading is offered.
class FewerButtonsTest : public ConversionFlowTest {
 protected:
  FewerButtonsTest() : ConversionFlowTest({kSubRip, kSami}) {}
};

TEST_F(FewerButtonsTest, FormatWithoutAButtonIsNotReadWithTheOneLeftSelected) {
  Open(dir.Write("first.srt", kOneCue));
  const std::string webvtt = dir.Write("in.vtt", "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nHi\r\n");
  Open(webvtt);
  EXPECT_EQ(conv.settings.inputFormat, kSubRip);  // no button to show WebVTT with

  ConvertTo(dir.Path("out.srt"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Das Format der Datei " + webvtt + " wurde nicht erkannt.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
}

}  // namespace
}  // namespace velmora
