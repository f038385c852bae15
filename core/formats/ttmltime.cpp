/*
 * Turns TTML time expressions, either clock times or offset times, into milliseconds using rates
 * read from the root's attributes, and combines lists of half-open intervals. TtmlRatesOf builds
 * the rates and ParseTtmlTime uses them for the frame, sub-frame and tick units. In the interval
 * operations a null list means always and an empty one means never. Combine handles all three set
 * operations in one sweep over the cut points of both lists. A result that covers the whole time
 * line is turned back into null.
 */
#include "core/formats/ttmltime.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora {

std::string_view TrimXmlSpace(std::string_view s) {
  while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

// Reads the digits at the front of s into value; how many there were. Values beyond what any
// time can hold are capped, so that no product overflows; the caller finds such a time too
// large anyway.
size_t TakeDigits(std::string_view& s, long double& value) {
  size_t n = 0;
  value = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
    if (value < 1e15L) value = value * 10 + (s[n] - '0');
    ++n;
  }
  s.remove_prefix(n);
  return n;
}

// ".5" -> 0.5: the digits after the point as a fraction.
bool TakeFraction(std::string_view& s, long double& fraction) {
  fraction = 0;
  if (s.empty() || s[0] != '.') return true;
  s.remove_prefix(1);
  long double scale = 1;
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
    // After 30 fraction digits the scale stops shrinking, and each later digit is read but
    // ignored.
    if (scale > 1e-30L) {
      scale /= 10;
      fraction += (s[n] - '0') * scale;
    }
    ++n;
  }
  s.remove_prefix(n);
  // A point with no digit after it ("5.") fails. No point at all succeeds with a fraction of 0.
  return n > 0;
}

// A positive decimal number ("25", "29.97"); nothing for anything else.
std::optional<long double> PositiveNumber(std::string_view s) {
  s = TrimXmlSpace(s);
  long double whole = 0, fraction = 0;
  // A digit must come first, so ".5" fails. Trailing text also fails, so "25fps" gives nothing.
  if (TakeDigits(s, whole) == 0 || !TakeFraction(s, fraction) || !s.empty()) return std::nullopt;
  const long double value = whole + fraction;
  if (value <= 0) return std::nullopt;
  return value;
}

}  // namespace

TtmlRates TtmlRatesOf(std::string_view frameRate, std::string_view multiplier,
                      std::string_view subFrameRate, std::string_view tickRate) {
  TtmlRates rates;
  // wholeFrames keeps the rate as written, while frameRate is scaled below: "30" with "1000 1001"
  // gives frameRate 30*1000/1001 ≈ 29.97 and wholeFrames 30.
  if (auto f = PositiveNumber(frameRate)) rates.frameRate = rates.wholeFrames = *f;
  // "numerator denominator", both whole numbers.
  std::string_view m = TrimXmlSpace(multiplier);
  // PositiveNumber trims each part, so extra blanks between the two numbers are fine. A missing or
  // unreadable part leaves the frame rate unscaled.
  const size_t blank = m.find_first_of(" \t\r\n");
  if (blank != std::string_view::npos) {
    const auto numerator = PositiveNumber(m.substr(0, blank));
    const auto denominator = PositiveNumber(m.substr(blank + 1));
    if (numerator && denominator) rates.frameRate = rates.frameRate * *numerator / *denominator;
  }
  if (auto s = PositiveNumber(subFrameRate)) rates.subFrameRate = *s;
  // An explicit tick rate wins. Otherwise, if a frame rate attribute was written, even an
  // unreadable one, ticks run at frameRate*subFrameRate: 25 fps with 4 sub-frames gives 100 ticks
  // per second.
  if (auto t = PositiveNumber(tickRate)) {
    rates.tickRate = *t;
  } else if (!TrimXmlSpace(frameRate).empty()) {
    // Without a tick rate of its own a document that counts frames ticks in sub-frames.
    rates.tickRate = rates.frameRate * rates.subFrameRate;
  }
  return rates;
}

std::optional<long double> ParseTtmlTime(std::string_view text, const TtmlRates& rates) {
  std::string_view s = TrimXmlSpace(text);
  long double first = 0;
  const size_t firstDigits = TakeDigits(s, first);
  if (firstDigits == 0) return std::nullopt;
  if (!s.empty() && s[0] == ':') {
    // Clock time: hours ":" minutes ":" seconds, then a fraction or ":" frames ["." sub-frames].
    long double minutes = 0, seconds = 0;
    s.remove_prefix(1);
    // Minutes take exactly two digits, while hours may have any number.
    if (TakeDigits(s, minutes) != 2 || s.empty() || s[0] != ':') return std::nullopt;
    s.remove_prefix(1);
    if (TakeDigits(s, seconds) != 2 || minutes > 59 || seconds > 60) return std::nullopt;
    // "01:02:03" gives ((1*60+2)*60+3)*1000 = 3723000.
    long double ms = ((first * 60 + minutes) * 60 + seconds) * 1000;
    if (!s.empty() && s[0] == '.') {
      long double fraction = 0;
      if (!TakeFraction(s, fraction)) return std::nullopt;
      ms += fraction * 1000;
    } else if (!s.empty() && s[0] == ':') {
      s.remove_prefix(1);
      long double frames = 0, subFrames = 0;
      // Frames are checked against the rate as written, so at 30 with the 1000/1001 multiplier
      // frame 29 is still allowed.
      if (TakeDigits(s, frames) < 2 || frames >= rates.wholeFrames) return std::nullopt;
      if (!s.empty() && s[0] == '.') {
        s.remove_prefix(1);
        if (TakeDigits(s, subFrames) == 0 || subFrames >= rates.subFrameRate) return std::nullopt;
      }
      // "00:00:01:12" at 25 fps with one sub-frame gives 1000 + 12*1000/25 = 1480.
      ms += (frames + subFrames / rates.subFrameRate) * 1000 / rates.frameRate;
    }
    if (!s.empty()) return std::nullopt;
    return ms;
  }
  // Offset time: a count, an optional fraction and the metric.
  long double fraction = 0;
  // A blank between the count and the metric makes s differ from every metric, so "5 s" gives
  // nothing. "1.5h" gives 5400000.
  if (!TakeFraction(s, fraction)) return std::nullopt;
  const long double count = first + fraction;
  if (s == "h") return count * 3600000;
  if (s == "m") return count * 60000;
  if (s == "s") return count * 1000;
  if (s == "ms") return count;
  if (s == "f") return count * 1000 / rates.frameRate;
  if (s == "t") return count * 1000 / rates.tickRate;
  return std::nullopt;
}

namespace {

constexpr long double kForever = std::numeric_limits<long double>::infinity();

// The whole time line as a single interval, standing in for a null list.
const std::vector<TtmlInterval>& Always() {
  static const std::vector<TtmlInterval> always{{-kForever, kForever}};
  return always;
}

// One pass over both lists: the intervals where `keep` says yes to being in a and in b.
template <typename Keep>
TtmlTimes Combine(const std::vector<TtmlInterval>& a, const std::vector<TtmlInterval>& b,
                  Keep keep) {
  std::vector<long double> cuts;
  cuts.reserve(2 * (a.size() + b.size()));
  for (const auto* list : {&a, &b}) {
    for (const TtmlInterval& i : *list) {
      cuts.push_back(i.begin);
      cuts.push_back(i.end);
    }
  }
  // Both lists are ascending and apart, so each pair of neighbouring cuts bounds a piece that lies
  // wholly inside or wholly outside each list.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  auto out = std::make_shared<std::vector<TtmlInterval>>();
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    const long double from = cuts[k], to = cuts[k + 1];
    while (ia < a.size() && a[ia].end <= from) ++ia;
    while (ib < b.size() && b[ib].end <= from) ++ib;
    // The loops above already ensure a[ia].end > from, so the piece is in a exactly when the
    // interval has begun by from.
    const bool inA = ia < a.size() && a[ia].begin <= from;
    const bool inB = ib < b.size() && b[ib].begin <= from;
    if (!keep(inA, inB)) continue;
    // Touching pieces are merged to keep the intervals apart. For Either with [0,10) and [5,20),
    // the cuts 0, 5, 10, 20 give three pieces that join into [0,20).
    if (!out->empty() && out->back().end == from) {
      out->back().end = to;
    } else {
      out->push_back({from, to});
    }
  }
  // A result covering all time becomes null, so "always" has one representation.
  if (out->size() == 1 && out->front() == Always().front()) return nullptr;
  return out;
}

const std::vector<TtmlInterval>& ListOf(const TtmlTimes& t) {
  return t ? *t : Always();
}

}  // namespace

TtmlTimes TtmlBoth(const TtmlTimes& a, const TtmlTimes& b) {
  // Null means always, so always combined with the other list is just the other list.
  if (!a) return b;
  if (!b) return a;
  return Combine(*a, *b, [](bool x, bool y) { return x && y; });
}

TtmlTimes TtmlEither(const TtmlTimes& a, const TtmlTimes& b) {
  // Either with always is always.
  if (!a || !b) return nullptr;
  return Combine(*a, *b, [](bool x, bool y) { return x || y; });
}

TtmlTimes TtmlWithout(const TtmlTimes& a, const TtmlTimes& b) {
  // Null lists become the full interval here: Without(a, always) is never, and Without(always, b)
  // is b's complement.
  return Combine(ListOf(a), ListOf(b), [](bool x, bool y) { return x && !y; });
}

TtmlTimes TtmlOnly(long double begin, long double end) {
  auto out = std::make_shared<std::vector<TtmlInterval>>();
  // An empty or reversed interval gives an empty list, which means never, not null.
  if (begin < end) out->push_back({begin, end});
  return out;
}

}  // namespace velmora
