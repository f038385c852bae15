// The conversion flow without a window: what it asks through the platform, what it writes, and
// what it tells the view, in order.
#include "gui/conversionflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/webvtt.h"
#include "core/formattable.h"
#include "tests/flow/scripted_answers.h"
#include "tests/support.h"

namespace velmora {
namespace {

constexpr const char* kOneCue = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n";

// A window reduced to what it is told: each call as one line. Its format buttons are those of
// `buttons`; selecting one does what the window's button does.
class RecordingView : public ConversionView {
 public:
  RecordingView(Converter& conv, std::vector<FormatCode> buttons)
      : conv_(conv), buttons_(std::move(buttons)) {}

  ConversionFlow* flow = nullptr;
  std::vector<std::string> calls;

  bool SelectInputFormat(FormatCode code) override {
    calls.push_back("select " + std::to_string(code));
    if (std::find(buttons_.begin(), buttons_.end(), code) == buttons_.end()) return false;
    conv_.settings.inputFormat = code;
    flow->InputFormatSelected();
    return true;
  }
  void FileOpened(const std::string& path) override { calls.push_back("opened " + path); }
  void InputReady() override { calls.push_back("ready"); }
  void EncodingDecided() override { calls.push_back("encoding"); }
  void ShowInPreview(const LineBuffer& lines, std::string_view caption, const Encoding& encoding,
                     Preview how) override {
    static constexpr const char* kHow[] = {"show", "refresh", "refresh if shown"};
    calls.push_back("preview " + std::string(kHow[static_cast<int>(how)]) + ": " +
                    std::string(caption) + ", " + std::to_string(lines.Count()) + " lines, " +
                    encoding.DisplayName());
  }
  void Converted() override { calls.push_back("converted"); }
  void ResetProgress() override { calls.push_back("progress 0"); }

 private:
  Converter& conv_;
  std::vector<FormatCode> buttons_;
};

class ConversionFlowTest : public ::testing::Test {
 protected:
  explicit ConversionFlowTest(std::vector<FormatCode> buttons = {kSubRip, kSami, kWebVtt})
      : view(conv, std::move(buttons)),
        filters{std::string(OpenFilter())},
        flow(platform, conv, texts, filters, view, busy) {
    view.flow = &flow;
    conv.neverWaitForReader = true;
    ChooseOutputFormat(conv.settings, kSubRip);
  }

  ScriptedAnswers platform;
  Converter conv;
  UiTexts texts;
  RecordingView view;
  FileDialogFilters filters;
  bool busy = false;
  ConversionFlow flow;
  TempDir dir;
};

TEST_F(ConversionFlowTest, OpenAndConvertTellTheViewEachStep) {
  const std::string input = dir.Write("in.srt", kOneCue);
  platform.ChooseFile(input, 1);
  flow.Open();
  EXPECT_EQ(view.calls, (std::vector<std::string>{
                            "progress 0",
                            "encoding",
                            "preview show: Vorschau der geöffneten Datei, 4 lines, UTF-8",
                            "opened " + input,
                            "ready",
                            "select 1",
                        }));

  view.calls.clear();
  platform.ChooseFile(dir.Path("out"), 1);
  flow.Convert();
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kOneCue);
  EXPECT_EQ(filters.sdFilterIndex, 1);
  EXPECT_EQ(view.calls, (std::vector<std::string>{
                            "preview refresh: Vorschau der gespeicherten Datei, 4 lines, UTF-8",
                            "converted",
                        }));

  // A code page chosen while the file is open decides its encoding again; the preview follows
  // only where it is shown.
  view.calls.clear();
  flow.ChooseEncoding("windows-1251");
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{
                "encoding",
                "preview refresh if shown: Vorschau der geöffneten Datei, 4 lines, windows-1251",
            }));

  // While the window is busy with another question, the buttons do nothing.
  view.calls.clear();
  busy = true;
  flow.Open();
  flow.Convert();
  EXPECT_TRUE(view.calls.empty());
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
  platform.ChooseFile(dir.Write("first.srt", kOneCue), 1);
  flow.Open();
  const std::string webvtt = dir.Write("in.vtt", "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nHi\r\n");
  platform.ChooseFile(webvtt, 1);
  flow.Open();
  EXPECT_EQ(view.calls.back(), "select 5");

  platform.ChooseFile(dir.Path("out.srt"), 1);
  flow.Convert();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Das Format der Datei " + webvtt + " wurde nicht erkannt.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
}

}  // namespace
}  // namespace velmora
