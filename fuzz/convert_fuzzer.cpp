// Detection, then the reader of the detected (or a chosen) format, then every writer on the
// resulting cue list; in the strict reading and in the repair reading. Failures are the expected
// outcome of bad input; anything else that escapes, and every sanitizer report, is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formattable.h"
#include "core/repair.h"
#include "core/settings.h"
#include "core/text.h"

namespace {

// Frame rates and offsets that matter: the defaults, a film rate, zero (a division by zero
// for MicroDVD input), tiny and huge values that push times out of every integer range.
constexpr double kFps[] = {25.0, 23.976, 0.0, 1e-300, 1e300, 1000.0, -25.0, 30.0};
constexpr double kOffsets[] = {0.0, 2.5, -1.5, -0.0003, 1e12, -1e12, 86400.0, 5e-324};

// A failure's message goes to a terminal or a log as it is: one line of text, whatever the
// input held. A message that breaks this is a finding.
void CheckMessage(const velmora::Failure& failure) {
  const std::string m = failure.Message();
  if (!velmora::IsValidUtf8(m)) __builtin_trap();
  for (char ch : m) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) __builtin_trap();
  }
  // The fixed words of the longest message around the quoted piece, with room to spare.
  if (m.size() > velmora::kMaxQuoted * 4 + 64) __builtin_trap();
}

void RunOnce(std::string_view input, uint8_t choice, uint8_t timing, bool repair) {
  const auto formats = velmora::Formats();
  velmora::Converter c;
  const velmora::Reading reading = repair ? velmora::Reading::Repair : velmora::Reading::Strict;
  c.LoadBytes(std::string(input), reading);
  // The timing byte's top bit is the third bit of both format choices, so every format of
  // the table is reached.
  const size_t high = (timing & 0x80) ? 4 : 0;
  if (auto code = c.DetectedFormat(reading)) {
    c.settings.inputFormat = *code;
  } else {
    c.settings.inputFormat = formats[((choice & 3) | high) % formats.size()].code;
  }
  // Half of the runs force a reader on input it was not detected for.
  if (choice & 4) {
    c.settings.inputFormat = formats[(((choice >> 3) & 3) | high) % formats.size()].code;
  }
  c.settings.inputFps = kFps[timing & 7];
  c.settings.outputFps = kFps[(timing >> 3) & 7];
  c.settings.offsetSeconds = kOffsets[(choice >> 5) & 7];
  c.readOptions.inputFpsGiven = (timing & 0x80) != 0;
  if (timing & 0x40) c.settings.timeFactor = 0.5;
  try {
    c.LiesDatei(reading);
  } catch (const velmora::Failure& failure) {
    CheckMessage(failure);
    return;
  }
  // Every report line is one line of text too.
  for (const std::string& line : c.RepairReportLines()) {
    CheckMessage(velmora::Failure(line));
  }
  const velmora::LineBuffer cues = c.outdata;
  for (const velmora::FormatInfo& format : formats) {
    c.settings.outputHeader.clear();
    velmora::ChooseOutputFormat(c.settings, format.code);
    c.outdata = cues;
    try {
      c.BuildOutput();
      (void)c.outdata.TextSize();
    } catch (const velmora::Failure& failure) {
      CheckMessage(failure);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Up to 1 MiB: larger inputs only slow the search down.
  if (size < 2 || size > (size_t{1} << 20)) return 0;
  const uint8_t choice = data[0];
  const uint8_t timing = data[1];
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  for (bool repair : {false, true}) RunOnce(bytes, choice, timing, repair);
  return 0;
}
