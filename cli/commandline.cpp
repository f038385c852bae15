#include "cli/commandline.h"

#include <algorithm>
#include <cstddef>

#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

bool IsUsageSwitch(std::string_view arg) {
  return arg == "-?" || arg == "/?" || arg == "-h" || arg == "--help";
}

CommandLine::CommandLine(std::vector<std::string> args) : args_(std::move(args)) {
  if (args_.empty() || args_[0] != kRepairOption) return;
  repair_ = true;
  size_t taken = 1;
  if (args_.size() > 1 && args_[1] == kClassOption) {
    if (args_.size() > 2) samiClass_ = args_[2];
    taken = std::min<size_t>(3, args_.size());
  }
  optionCount_ = taken;
  args_.erase(args_.begin(), args_.begin() + static_cast<std::ptrdiff_t>(taken));
}

bool CommandLine::HasUsageSwitch() const {
  for (const auto& a : args_) {
    if (IsUsageSwitch(a)) return true;
  }
  return false;
}

bool ParseCommandLineNumber(std::string_view text, double& value) {
  return ParseNumberOrDecimalComma(text, value);
}

std::vector<std::string> CommandLine::AssignNumbers(ConversionSettings& settings) const {
  std::vector<std::string> warnings;
  auto number = [&](size_t n) {
    double v = 0;
    std::string_view text = Arg(n);
    if (!ParseCommandLineNumber(text, v) && !IsUsageSwitch(text)) {
      warnings.push_back("Warnung: Argument " + std::to_string(n + optionCount_) + " '" +
                         QuoteForMessage(text) + "' ist keine gültige Zahl, es gilt 0");
    }
    return v;
  };
  const bool mdIn = CountsFrames(settings.inputFormat);
  const bool mdOut = CountsFrames(settings.outputFormat);
  if (mdIn && mdOut) {
    settings.inputFps = number(4);
    settings.outputFps = number(5);
    settings.offsetSeconds = number(6);
  } else if (mdIn) {
    settings.inputFps = number(4);
    settings.offsetSeconds = number(5);
  } else if (mdOut) {
    settings.outputFps = number(4);
    settings.offsetSeconds = number(5);
  } else {
    settings.offsetSeconds = number(4);
  }
  return warnings;
}

}  // namespace velmora
