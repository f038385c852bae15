#pragma once

// Small inputs that the flow tests and the window tests both open.

#include <string>

namespace velmora {

// Ten lines: the first cue's time line is line 1, so reading it reports (1 + 1) × 100 / 10.
inline constexpr const char* kTenLineSubRip =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nline two\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,500\r\nTwo\r\nline two\r\n\r\n";

// The ten-line SubRip file as some editors save "Unicode": UTF-16 LE without a mark, which the
// strict detection knows as nothing (with a mark, both readings decode it).
inline std::string Utf16SubRip() {
  std::string bytes;
  for (char c : std::string(kTenLineSubRip)) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

}  // namespace velmora
