// The console's one-pass conversion must leave exactly what reading everything and then
// writing everything leaves: the same bytes, the same failure, and no file when it fails.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/sami.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "tests/support.h"

namespace velmora {
namespace {

struct Outcome {
  std::string message;  // of the failure, or empty
  std::string file;     // what the target holds afterwards ("<none>" when there is none)
  size_t cueLines = 0;  // after reading, as the warning about an input without cues needs
};

Outcome Convert(const std::string& input, const std::string& target, FormatCode outputFormat,
                bool oneStep, size_t batch) {
  Converter c;
  c.streamBatchBytes = batch;
  c.LoadInput(input);
  if (auto code = DetectFormat(c.indata)) c.settings.inputFormat = *code;
  c.settings.outputFormat = outputFormat;
  c.settings.outputHeader = outputFormat == kSami ? std::string(defaultSamiHeader) : "[INFO]";
  c.settings.inputFps = 23.976;
  c.settings.outputFps = 25;
  c.settings.offsetSeconds = -1.5;
  Outcome o;
  try {
    if (oneStep) {
      c.ConvertToFile(target);
      o.cueLines = c.outdata.Count();
    } else {
      c.LiesDatei();
      o.cueLines = c.outdata.Count();
      c.schreibdatei(target);
    }
  } catch (const Failure& f) {
    o.message = f.Message();
  }
  o.file = std::filesystem::exists(target) ? ReadFile(target) : "<none>";
  return o;
}

TEST(OnePassConversion, MatchesReadingThenWriting) {
  TempDir dir;
  std::vector<std::string> inputs;
  for (const char* f : {"dialogue.srt", "information.sub", "styled_frames.sub", "styled_head.smi",
                        "dialogue.vtt"}) {
    inputs.push_back(Fixture(f));
  }
  // A line larger than any block, a byte-order mark, and no cue at all.
  inputs.push_back(dir.Write("long.srt",
                             "\xEF\xBB\xBF"
                             "1\r\n00:00:01,000 --> 00:00:02,000\r\n" +
                                 std::string(5000, 'x') +
                                 "\r\n\r\n2\r\n"
                                 "00:00:03,000 --> 00:00:04,000\r\nB\r\n"));
  inputs.push_back(dir.Write("classes.smi", "<SAMI><BODY>\r\n<SYNC Start=1><P Class=X>A\r\n"));
  // Failures: reading late, writing early (a time beyond 32 bits for SubRip and SubViewer),
  // both at once (reading's is reported, as it comes first when everything is read first).
  inputs.push_back(dir.Write("badlate.srt",
                             "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
                             "2\r\n00:00:0x,000 --> 00:00:04,000\r\nB\r\n"));
  // WebVTT spans, which only WebVTT output keeps.
  inputs.push_back(dir.Write("spans.vtt",
                             "WEBVTT\n\n00:01.000 --> 00:02.000\n<v Ann>A <c.x>b</c>\n\n"
                             "00:03.000 --> 00:04.000\nB<00:03.500>C\n"));
  inputs.push_back(dir.Write("huge.sub", "{1}{2}A\r\n{9999999999}{9999999999}B\r\n{3}{4}C\r\n"));
  inputs.push_back(dir.Write("both.sub", "{9999999999}{9999999999}B\r\n{3}{x}C\r\n"));
  for (const std::string& input : inputs) {
    for (const FormatInfo& f : Formats()) {
      const FormatCode format = f.code;
      for (size_t batch : {size_t{64}, size_t{1} << 20}) {
        for (const std::string& target : {dir.Path("out"), dir.Path("missing/out")}) {
          const Outcome two = Convert(input, target, format, false, batch);
          std::filesystem::remove(target);
          const Outcome one = Convert(input, target, format, true, batch);
          std::filesystem::remove(target);
          const std::string what = input + " format " + std::to_string(format) + " batch " +
                                   std::to_string(batch) + " to " + target;
          EXPECT_EQ(one.message, two.message) << what;
          EXPECT_EQ(one.file, two.file) << what;
          if (two.message.empty()) {
            EXPECT_EQ(one.cueLines, two.cueLines) << what;
          }
        }
      }
    }
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"badlate.srt", "both.sub", "classes.smi",
                                                     "huge.sub", "long.srt", "spans.vtt"}));
}

}  // namespace
}  // namespace velmora
