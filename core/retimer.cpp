#include "core/retimer.h"

#include <string>

#include "core/failure.h"
#include "core/numbers.h"

namespace velmora {

Retimer::Retimer(double timeFactor, double offsetSeconds, double inputFps)
    : timeFactor_(timeFactor), offsetSeconds_(offsetSeconds), inputFps_(inputFps) {
  // Caught on purpose: an offset beyond the range fails where the first time is retimed, so
  // a file without cues converts as it always did.
  try {
    shift_ = RoundHalfEven(static_cast<long double>(offsetSeconds) * 1000.0L);
  } catch (const Failure&) {
    shiftFails_ = true;
  }
}

int64_t Retimer::Retime(int64_t ms) const {
  // Both products are formed in extended precision and rounded once, halves to even.
  const int64_t scaled =
      timeFactor_ == 1.0 ? ms : RoundHalfEven(static_cast<long double>(ms) * timeFactor_);
  if (shiftFails_) RoundHalfEven(static_cast<long double>(offsetSeconds_) * 1000.0L);
  int64_t sum;
  if (__builtin_add_overflow(scaled, shift_, &sum)) {
    throw Failure(std::string(kInvalidFloatOperation));
  }
  return sum;
}

}  // namespace velmora
