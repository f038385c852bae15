// Runs one conversion in this process and prints the most memory it held: the peak resident
// set (VmHWM) less the resident set before the input was loaded, in bytes. bench/peaks.py
// calls it for every pair of formats and every shape of file.
//
// Usage: velmora_peak [--repair] [--window] INPUT KEY OUTPUT
//   --window  reads and writes in two steps as the window does (cue list and output held
//             whole); without it, in one pass as the console does.
// Frame rates are 25 in and out.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formattable.h"

namespace {

// A figure of /proc/self/status in bytes ("VmHWM:   1234 kB").
size_t StatusBytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string name;
  std::string rest;
  while (status >> name) {
    if (name.substr(0, name.size() - 1) == key) {
      size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    std::getline(status, rest);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool repair = false;
  bool window = false;
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    const std::string_view option = argv[at];
    repair |= option == "--repair";
    window |= option == "--window";
  }
  if (argc - at != 3) {
    std::cerr << "usage: velmora_peak [--repair] [--window] INPUT KEY OUTPUT\n";
    return 2;
  }
  using namespace velmora;
  const std::optional<FormatCode> output = FormatForKey(argv[at + 1]);
  if (!output) {
    std::cerr << "unknown key\n";
    return 2;
  }
  // The pages the program itself has touched are no part of the conversion.
  { std::ofstream("/proc/self/clear_refs") << "5\n"; }
  const size_t before = StatusBytes("VmRSS");
  const Reading reading = repair ? Reading::Repair : Reading::Strict;
  try {
    Converter conv;
    conv.LoadInput(argv[at], reading);
    if (const std::optional<FormatCode> detected = conv.DetectedFormat(reading)) {
      conv.settings.inputFormat = *detected;
    }
    ChooseOutputFormat(conv.settings, *output);
    conv.readOptions.inputFpsGiven = CountsFrames(conv.settings.inputFormat);
    if (window) {
      conv.LiesDatei(reading);
      conv.schreibdatei(argv[at + 2]);
    } else {
      conv.ConvertToFile(argv[at + 2], reading);
    }
  } catch (const std::exception&) {
    std::cerr << MessageOfCurrentException() << '\n';
    return 1;
  }
  const size_t peak = StatusBytes("VmHWM");
  std::cout << (peak > before ? peak - before : 0) << '\n';
  return 0;
}
