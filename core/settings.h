#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Format codes, the same everywhere: settings, format buttons, samples and command line. What
// each format is stands in the format table (core/formattable.h).
enum FormatCode : int32_t {
  kSubRip = 1,
  kSubViewer = 2,
  kMicroDvd = 3,
  kSami = 4,
  kWebVtt = 5,
};

// The settings of one conversion run. Defaults as a freshly started program has them.
struct ConversionSettings {
  FormatCode inputFormat = kSubRip;
  FormatCode outputFormat = kSami;
  double inputFps = 25.0;
  double outputFps = 25.0;
  double offsetSeconds = 0.0;
  double timeFactor = 1.0;  // the console program never changes it
  std::string outputHeader;
  std::string
      inputPreamble;  // what the SubViewer, SAMI and WebVTT readers skipped; emptied per read
};

// The built-in SAMI header: 12 lines joined with CR LF, no line end after the last.
extern const std::string_view defaultSamiHeader;

}  // namespace velmora
