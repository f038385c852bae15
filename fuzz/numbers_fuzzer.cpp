// The number texts users type and the integer fields of time lines.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/commandline.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  int64_t wide = 0;
  bool isInt64 = velmora::TryStrToInt64(text, wide);
  int32_t narrow = 0;
  bool isInt = velmora::TryStrToInt(text, narrow);
  // The 32-bit form accepts exactly the 64-bit values that fit.
  if (isInt != (isInt64 && wide >= INT32_MIN && wide <= INT32_MAX)) std::abort();
  if (isInt && narrow != wide) std::abort();
  // Plain digit strings must agree with the standard library.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t expected = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
    if ((r.ec == std::errc()) != isInt64 || (isInt64 && expected != wide)) std::abort();
  }
  try {
    (void)velmora::StrToInt(text);
  } catch (const velmora::Failure&) {
    if (isInt) std::abort();
  }

  double value = 0;
  const bool isNumber = velmora::ParseNumberText(text, value);
  // The in-range form takes a subset of the numbers, with the same values.
  double inRange = 0;
  if (velmora::ParseNumberTextInRange(text, inRange) &&
      (!isNumber || inRange != value || std::isinf(inRange))) {
    std::abort();
  }
  if (isNumber) {
    (void)velmora::FormatFixed(value, 3);
    try {
      (void)velmora::RoundHalfEven(static_cast<long double>(value) * 1000.0L);
      (void)velmora::RoundHalfAwayFromZero(value);
    } catch (const velmora::Failure&) {
    }
  }
  (void)velmora::LeadingNumberValue(text);
  double commandLine = 0;
  (void)velmora::ParseCommandLineNumber(text, commandLine);
  // The sync calculator's entries never fail: whatever is typed has a value.
  (void)velmora::ReadSyncTimes(text, text, velmora::TimeEntryMode::Hhmmss, value, inRange);
  return 0;
}
