#include "cli/commandline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// "nan", "inf", "infinity" with or without a sign, in any case: what a script passes on from a
// calculation that went wrong.
bool IsNonFiniteWord(std::string_view text) {
  text = Trim(text);
  if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
  return EqualsNoCase(text, "nan") || EqualsNoCase(text, "inf") || EqualsNoCase(text, "infinity");
}

// The largest shift any time can take: every format keeps its times in 32 bits of milliseconds.
constexpr double kLargestOffsetSeconds = 2147483.647;

}  // namespace

bool IsUsageSwitch(std::string_view arg) {
  return arg == "-?" || arg == "/?" || arg == "-h" || arg == "--help";
}

CommandLine::CommandLine(std::vector<std::string> args) : args_(std::move(args)) {
  size_t taken = 0;
  auto next = [&](std::string_view option) {
    if (taken >= args_.size() || args_[taken] != option) return false;
    ++taken;
    return true;
  };
  // An option's value is the argument after it, whatever it looks like.
  auto value = [&](std::string& into) {
    if (taken < args_.size()) into = args_[taken++];
  };
  if (next(kRepairOption)) {
    repair_ = true;
    if (next(kClassOption)) value(samiClass_);
  }
  if (next(kEncodingOption)) {
    hasEncoding_ = true;
    value(encoding_);
  }
  utf8_ = next(kUtf8Option);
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
    // An offset that is no finite number is refused after the assignment, not counted as 0.
    const bool refused = n == OffsetArgument(settings) && IsNonFiniteWord(text);
    if (!ParseCommandLineNumber(text, v) && !IsUsageSwitch(text) && !refused) {
      warnings.push_back("Warnung: Argument " + std::to_string(UserPosition(n)) + " '" +
                         QuoteForMessage(text) + "' ist keine gültige Zahl, es gilt 0");
    }
    return v;
  };
  const bool mdIn = CountsFrames(settings.inputFormat);
  const bool mdOut = CountsFrames(settings.outputFormat);
  // A rate typed as 0, or as no number (0 with its warning), is a rate given all the same.
  if (mdOut) settings.outputFpsGiven = !Arg(mdIn ? 5 : 4).empty();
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

size_t CommandLine::OffsetArgument(const ConversionSettings& settings) const {
  return 4 + (CountsFrames(settings.inputFormat) ? 1 : 0) +
         (CountsFrames(settings.outputFormat) ? 1 : 0);
}

std::string CommandLine::OffsetRefusal(const ConversionSettings& settings) const {
  const size_t n = OffsetArgument(settings);
  const std::string_view text = Arg(n);
  const std::string named =
      "Argument " + std::to_string(UserPosition(n)) + " '" + QuoteForMessage(text) + "'";
  if (IsNonFiniteWord(text)) return named + " ist als Offset nicht verwendbar";
  if (std::fabs(settings.offsetSeconds) > kLargestOffsetSeconds) {
    return named + " ist als Offset zu groß: jedes Format fasst höchstens 596:31:23.647";
  }
  return {};
}

}  // namespace velmora
