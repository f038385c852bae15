#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Format codes, the same everywhere: settings, format buttons, samples and command line.
enum FormatCode : int32_t {
  kSubRip = 1,
  kSubViewer = 2,
  kMicroDvd = 3,
  kSami = 4,
};

// The command-line key of a format code ("sr", "sv", "md", "sa").
std::string_view FormatKey(int32_t code);
// The format code of a key, ASCII letters compared without case; nothing for an unknown key.
std::optional<int32_t> FormatForKey(std::string_view key);

// The settings of one conversion run. Defaults as a freshly started program has them.
struct ConversionSettings {
  int32_t inputFormat = kSubRip;
  int32_t outputFormat = kSami;
  double inputFps = 25.0;
  double outputFps = 25.0;
  double offsetSeconds = 0.0;
  double timeFactor = 1.0;  // the console program never changes it
  std::string outputHeader;
  std::string inputPreamble;  // what the SubViewer and SAMI readers skipped; emptied per read
};

// The built-in SAMI header: 12 lines joined with CR LF, no line end after the last.
extern const std::string_view defaultSamiHeader;

}  // namespace velmora
