// The format table with two rows that only this program has: a plain-text format and a
// binary one convert to and from the others through the console and the window's flow, and
// their language lines follow the last format's.
#include "tests/rows/extra_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/subrip.h"
#include "core/formattable.h"
#include "gui/conversionflow.h"
#include "lang/languagefile.h"
#include "lang/languagetable.h"
#include "tests/cli/console.h"
#include "tests/flow/scripted_answers.h"
#include "tests/support.h"

namespace velmora {
namespace {

using extrarows::kZb;
using extrarows::kZl;
using testing::RunCmdIn;

const std::string kSubRipText =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\none\r\ntwo\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000\r\nthree\r\n\r\n";
const std::string kZlText = "ZL1\r\n1000 2500 one|two\r\n3000 4000 three\r\n";
const std::string kZbBytes = std::string("ZB\0\1\r\n", 6) +
                             std::string("\xE8\x03\0\0\xC4\x09\0\0\x0A\0one<br>two\r\n", 22) +
                             std::string("\xB8\x0B\0\0\xA0\x0F\0\0\x05\0three\r\n", 17);

TEST(ExtraRows, ConvertThroughTheConsoleBothWays) {
  const struct {
    std::string source;  // a file name in the folder
    std::string sourceBytes;
    std::string key;
    std::string expected;
  } cases[] = {
      {"in.srt", kSubRipText, "zl", kZlText}, {"in.srt", kSubRipText, "zb", kZbBytes},
      {"in.zl", kZlText, "sr", kSubRipText},  {"in.zb", kZbBytes, "sr", kSubRipText},
      {"in.zb", kZbBytes, "zl", kZlText},
  };
  for (const auto& k : cases) {
    TempDir dir;
    dir.Write(k.source, k.sourceBytes);
    const auto r = RunCmdIn(dir, {k.source, k.key, "out"});
    EXPECT_EQ(r.status, 0) << k.source << " " << k.key << ": " << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out")), k.expected) << k.source << " " << k.key;
  }
}

TEST(ExtraRows, RetimeLikeEveryFormat) {
  TempDir dir;
  dir.Write("in.zb", kZbBytes);
  const auto r = RunCmdIn(dir, {"in.zb", "zl", "out", "1.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.Path("out")), "ZL1\r\n2500 4000 one|two\r\n4500 5500 three\r\n");
}

// A window reduced to its format buttons: one for every row.
class ButtonsView : public ConversionView {
 public:
  explicit ButtonsView(Converter& conv) : conv_(conv) {}
  ConversionFlow* flow = nullptr;
  bool SelectInputFormat(FormatCode code) override {
    if (FindFormat(code) == nullptr) return false;
    conv_.settings.inputFormat = code;
    flow->InputFormatSelected();
    return true;
  }
  void FileOpened(const std::string&) override {}
  void InputReady() override {}
  void EncodingDecided() override {}
  void ShowInPreview(const LineBuffer&, std::string_view, const Encoding&, Preview) override {}
  void Converted() override {}
  void ResetProgress() override {}

 private:
  Converter& conv_;
};

TEST(ExtraRows, ConvertThroughTheWindowsFlowBothWays) {
  const struct {
    std::string source;
    std::string sourceBytes;
    FormatCode output;
    std::string expected;
  } cases[] = {
      {"in.zb", kZbBytes, kSubRip, kSubRipText},
      {"in.srt", kSubRipText, kZb, kZbBytes},
      {"in.zl", kZlText, kZb, kZbBytes},
  };
  for (const auto& k : cases) {
    TempDir dir;
    ScriptedAnswers platform;
    Converter conv;
    UiTexts texts;
    ButtonsView view(conv);
    FileDialogFilters filters{std::string(OpenFilter())};
    bool busy = false;
    ConversionFlow flow(platform, conv, texts, filters, view, busy);
    view.flow = &flow;
    ChooseOutputFormat(conv.settings, k.output);
    platform.ChooseFile(dir.Write(k.source, k.sourceBytes), 1);
    flow.Open();
    platform.ChooseFile(dir.Path("out.x"), 1);
    flow.Convert();
    EXPECT_TRUE(platform.messages.empty()) << k.source << ": " << platform.messages[0].text;
    EXPECT_EQ(ReadFile(dir.Path("out.x")), k.expected) << k.source;
  }
}

// A new row's caption and filter entry are language lines of their own, and the language
// files reach as far as the last of them.
TEST(ExtraRows, LanguageLinesAreTheRowsOwn) {
  EXPECT_EQ(LanguageFile::LineCount(), 304u);
  bool caption = false;
  bool filter = false;
  for (const LanguageTarget& t : LanguageTargets()) {
    caption |= t.line == 302 && t.object == "zb2";
    filter |= t.line == 301 && t.object == "zl";
  }
  EXPECT_TRUE(caption);
  EXPECT_TRUE(filter);
}

}  // namespace
}  // namespace velmora
