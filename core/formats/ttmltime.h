#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

// XML's white space: blank, tab, carriage return, line feed.
inline bool IsXmlSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}
std::string_view TrimXmlSpace(std::string_view s);

// The rates a Timed Text document counts frames and ticks in (attributes of its root).
struct TtmlRates {
  long double frameRate = 30;    // frames per second, its multiplier applied
  long double wholeFrames = 30;  // ttp:frameRate as written: frames run 0 to this less one
  long double subFrameRate = 1;  // sub-frames per frame
  long double tickRate = 1;      // ticks per second
};

// The rates from the root's ttp:frameRate, ttp:frameRateMultiplier ("1000 1001"),
// ttp:subFrameRate and ttp:tickRate (empty where the document has none). A value that cannot
// be read leaves its default: a player shows the document all the same.
TtmlRates TtmlRatesOf(std::string_view frameRate, std::string_view multiplier,
                      std::string_view subFrameRate, std::string_view tickRate);

// A time expression in milliseconds, not rounded: a clock time ("01:02:03", "01:02:03.5",
// "01:02:03:12", "01:02:03:12.1") or an offset time ("1.5h", "90m", "5s", "250ms", "12f",
// "1666667t"); blanks around it allowed. Nothing for anything else, also for frames or
// sub-frames beyond the rate and for minutes or seconds beyond 59 (60 for a leap second).
std::optional<long double> ParseTtmlTime(std::string_view text, const TtmlRates& rates);

// When something shows: half-open intervals [begin, end) in milliseconds on the document's time
// line, ascending and apart. No list at all stands for "always", an empty one for "never".
struct TtmlInterval {
  long double begin;
  long double end;
  bool operator==(const TtmlInterval&) const = default;
};
using TtmlTimes = std::shared_ptr<const std::vector<TtmlInterval>>;

// Both at once; either one; the first without the second. Each keeps "always" as no list.
TtmlTimes TtmlBoth(const TtmlTimes& a, const TtmlTimes& b);
TtmlTimes TtmlEither(const TtmlTimes& a, const TtmlTimes& b);
TtmlTimes TtmlWithout(const TtmlTimes& a, const TtmlTimes& b);
// The one interval as a list; "never" for one that is empty.
TtmlTimes TtmlOnly(long double begin, long double end);

}  // namespace velmora
