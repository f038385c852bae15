// The command-line number table: any arguments, any pair of input and output formats.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commandline.h"
#include "core/formattable.h"
#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  // The first byte picks the input format; the rest are arguments separated by NUL bytes,
  // as a process receives them.
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty() && args.size() < 8) {
    size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
  }
  velmora::CommandLine commandLine(args);
  velmora::ConversionSettings settings;
  const auto formats = velmora::Formats();
  settings.inputFormat = formats[data[0] % formats.size()].code;
  if (auto code = commandLine.OutputFormat()) settings.outputFormat = *code;
  (void)commandLine.HasUsageSwitch();
  (void)commandLine.AssignNumbers(settings);
  return 0;
}
