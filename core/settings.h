#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Format codes, the same everywhere: settings, format buttons, samples and command line. Each
// format's header names its code (kSubRip in core/formats/subrip.h, ...); what each format is
// stands in the format table (core/formattable.h), whose codes run from 1 without gaps.
enum FormatCode : int32_t {};

// A freshly started program converts SubRip to SAMI.
inline constexpr FormatCode kDefaultInputFormat{1};
inline constexpr FormatCode kDefaultOutputFormat{4};

// The settings of one conversion run. Defaults as a freshly started program has them.
struct ConversionSettings {
  FormatCode inputFormat = kDefaultInputFormat;
  FormatCode outputFormat = kDefaultOutputFormat;
  double inputFps = 25.0;
  double outputFps = 25.0;
  // Whether outputFps is a rate someone chose. The window's default and its prompt always give
  // one; a command line without the number does not, nor does the sync calculator for an
  // output that counts no frames. MicroDVD output refuses to run without one.
  bool outputFpsGiven = true;
  double offsetSeconds = 0.0;
  double timeFactor = 1.0;  // the console program never changes it
  std::string outputHeader;
  // The output is written in UTF-8 whatever the input's encoding (formats that are UTF-8 by
  // definition always are).
  bool utf8Output = false;
};

}  // namespace velmora
