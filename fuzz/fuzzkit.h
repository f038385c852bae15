// What the conversion targets share: the check of every message, the runs through the core
// (one reader or the detected one, both readings, every writer) and the console's own way.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tirelocmd.h"
#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/sami.h"
#include "core/formattable.h"
#include "core/repair.h"
#include "core/settings.h"
#include "core/text.h"

namespace fuzzkit {

// Frame rates and offsets that matter: the defaults, a film rate, zero (a division by zero
// for MicroDVD input), tiny and huge values that push times out of every integer range.
inline constexpr double kFps[] = {25.0, 23.976, 0.0, 1e-300, 1e300, 1000.0, -25.0, 30.0};
inline constexpr double kOffsets[] = {0.0, 2.5, -1.5, -0.0003, 1e12, -1e12, 86400.0, 5e-324};

// A failure's message goes to a terminal or a log as it is: one line of text, whatever the
// input held. A message that breaks this is a finding.
inline void CheckMessage(const velmora::Failure& failure, size_t quotedPieces = 1) {
  const std::string m = failure.Message();
  if (!velmora::IsValidUtf8(m)) __builtin_trap();
  for (char ch : m) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) __builtin_trap();
  }
  // The fixed words of the longest message around the quoted piece, with room to spare.
  if (m.size() > quotedPieces * (velmora::kMaxQuoted * 4 + 64)) __builtin_trap();
}

// The class the repair reading is asked for: none, one of the file's (by the timing byte), or
// one the file does not have.
inline std::string ChooseClass(const velmora::LineBuffer& lines, uint8_t timing) {
  switch (timing & 0x30) {
    case 0x00:
      return {};
    case 0x10:
      return "NOSUCHCC";
    default: {
      const std::vector<std::string> classes = velmora::SamiClasses(lines);
      return classes.empty() ? std::string() : classes[(timing >> 2) % classes.size()];
    }
  }
}

// One reading of the bytes, then every writer on its cue list. reader: the format read; none
// lets detection decide and the choice bits force a reader on half of the runs.
inline void RunOnce(std::string_view input, uint8_t choice, uint8_t timing, bool repair,
                    std::optional<velmora::FormatCode> reader = std::nullopt) {
  const auto formats = velmora::Formats();
  velmora::Converter c;
  const velmora::Reading reading = repair ? velmora::Reading::Repair : velmora::Reading::Strict;
  c.LoadBytes(std::string(input), reading);
  if (repair) c.readOptions.languageClass = ChooseClass(c.indata, timing);
  if (reader) {
    c.settings.inputFormat = *reader;
  } else {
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

// Numbers as a user types them on the command line, good and bad.
inline constexpr const char* kNumberArgs[] = {"25", "23.976", "2,5", "-1.5",
                                              "0",  "1e400",  "x",   "-0.0003"};

// The console program on the bytes as a file: its loading, detection, class, code page,
// numbers and the one-pass conversion into /dev/null, with its messages checked as the
// failures are. encoding: the --encoding option's name, none when empty.
inline void RunConsole(std::string_view input, uint8_t choice, uint8_t timing, bool repair,
                       std::string_view encoding = {}) {
  const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const auto formats = velmora::Formats();
  std::vector<std::string> args;
  if (repair) {
    args.push_back("--repair");
    if (timing & 0x30) {
      velmora::LineBuffer lines;
      lines.LoadFromBytes(input.substr(0, size_t{1} << 16));
      args.push_back("--class");
      args.push_back(ChooseClass(lines, timing));
    }
  }
  if (!encoding.empty()) {
    args.push_back("--encoding");
    args.emplace_back(encoding);
  }
  args.push_back(path);
  args.push_back(std::string(formats[((choice >> 3) & 7) % formats.size()].identity.key));
  args.push_back("/dev/null");
  for (int k = 0; k < (timing & 3); ++k) args.push_back(kNumberArgs[(choice + 3 * k) & 7]);
  std::ostringstream out;
  std::ostringstream err;
  const int status = velmora::RunTireloCmd(args, out, err);
  ::close(fd);
  if (status < 0 || status > 2) __builtin_trap();
  std::istringstream lines(err.str());
  std::string line;
  // A console line names the program and may quote two pieces (a class and the file).
  while (std::getline(lines, line)) CheckMessage(velmora::Failure(line), 2);
}

}  // namespace fuzzkit
