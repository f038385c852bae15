#include "core/retimer.h"

#include <cmath>
#include <string>

#include "core/failure.h"
#include "core/formattable.h"
#include "core/numbers.h"

namespace velmora {

std::optional<int64_t> Nanoseconds(long double ms) {
  if (!(std::fabs(ms) < 9e12L)) return std::nullopt;
  return static_cast<int64_t>(std::rintl(ms * 1e6L));
}

Retimer::Retimer(double timeFactor, double offsetSeconds, double inputFps, TimeGrid grid,
                 double outputFps)
    : timeFactor_(timeFactor),
      offsetSeconds_(offsetSeconds),
      inputFps_(inputFps),
      grid_(grid),
      outputFps_(outputFps),
      shiftMs_(static_cast<long double>(offsetSeconds) * 1000.0L) {
  // Caught on purpose: an offset beyond the range fails where the first time is retimed, so
  // a file without cues converts as it always did.
  try {
    shift_ = RoundHalfEven(shiftMs_);
    shiftWhole_ = static_cast<long double>(shift_) == shiftMs_;
  } catch (const Failure&) {
    shiftFails_ = true;
  }
}

Retimer::Retimer(const ConversionSettings& s)
    : Retimer(s.timeFactor, s.offsetSeconds, s.inputFps, nullptr, s.outputFps) {
  if (const FormatInfo* output = FindFormat(s.outputFormat)) grid_ = output->writing.timeGrid;
}

namespace {

// a + b rounded once, for terms of any size: the whole parts are added as integers, so that
// neither term's fraction is lost to the other's size (1000 ms and an offset of 0.0005 s,
// stored a hair above half a millisecond, are 1001 ms, as the offset alone rounds to 1).
int64_t SumRounded(long double a, long double b, bool halvesToEven) {
  const long double wholeA = std::truncl(a);
  const long double wholeB = std::truncl(b);
  int64_t whole;
  if (__builtin_add_overflow(RoundHalfEven(wholeA), RoundHalfEven(wholeB), &whole)) {
    throw Failure(std::string(kInvalidFloatOperation));
  }
  const long double fraction = (a - wholeA) + (b - wholeB);  // within (-2, 2)
  if (halvesToEven) {
    // Which neighbour is even depends on the whole part's parity.
    const int64_t odd = whole % 2;
    return whole - odd + RoundHalfEven(static_cast<long double>(odd) + fraction);
  }
  // Away from zero: the sum has the whole part's sign once that is 2 or more.
  if (whole >= 2) return whole + static_cast<int64_t>(std::floor(fraction + 0.5L));
  if (whole <= -2) return whole + static_cast<int64_t>(std::ceil(fraction - 0.5L));
  return RoundHalfAwayFromZero(static_cast<long double>(whole) + fraction);
}

}  // namespace

int64_t Retimer::Shifted(long double product, bool halvesToEven) const {
  if (shiftFails_) RoundHalfEven(shiftMs_);
  return OnGrid(SumRounded(product, shiftMs_, halvesToEven), product + shiftMs_);
}

int64_t Retimer::Retime(int64_t ms) const {
  const long double product = timeFactor_ == 1.0 ? static_cast<long double>(ms)
                                                 : static_cast<long double>(ms) * timeFactor_;
  if (timeFactor_ == 1.0 && shiftWhole_ && grid_ == nullptr) {
    int64_t sum;
    if (__builtin_add_overflow(ms, shift_, &sum))
      throw Failure(std::string(kInvalidFloatOperation));
    return sum;
  }
  return Shifted(product, true);
}

int64_t Retimer::RetimeFraction(long double ms) const {
  const long double whole = std::truncl(ms);
  if (whole == ms && std::fabs(ms) < 9e18L) return Retime(static_cast<int64_t>(ms));
  return Shifted(timeFactor_ == 1.0 ? ms : ms * timeFactor_, false);
}

}  // namespace velmora
