#include "cli/commandline.h"

#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

bool IsUsageSwitch(std::string_view arg) {
  return arg == "-?" || arg == "/?" || arg == "-h" || arg == "--help";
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
      warnings.push_back("Warnung: Argument " + std::to_string(n) + " '" + QuoteForMessage(text) +
                         "' ist keine gültige Zahl, es gilt 0");
    }
    return v;
  };
  const bool mdIn = settings.inputFormat == kMicroDvd;
  const bool mdOut = settings.outputFormat == kMicroDvd;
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

std::string ProgramTitle(std::string_view programPath) {
  size_t slash = programPath.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string title(name);
  for (size_t i = 1; i < title.size(); ++i) title[i] = AsciiLower(title[i]);
  // It captions error boxes and starts console messages: a name must not drive the terminal.
  return EscapeControls(title);
}

}  // namespace velmora
