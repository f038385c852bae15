#pragma once

#include <cstdint>
#include <optional>

#include "core/settings.h"

namespace velmora {

// How a writer turns a time into its own unit, for retiming that rounds once: rounded is the
// time rounded to milliseconds, exact the time before any rounding (both already retimed).
// It returns the milliseconds to store so that the writer writes exact rounded once by its own
// rule: rounded itself wherever the writer makes the same of both, so the cue list changes
// only where rounding to milliseconds first would have moved the written time.
using TimeGrid = int64_t (*)(int64_t rounded, long double exact, double outputFps);

// A retimed time in whole nanoseconds, as a writer's grid judges it: far finer than any format
// writes, so that a factor's binary form (1.001 is stored a hair below 1.001) never decides a
// cut or a tie that the factor as typed does not. Nothing beyond about 290 years, which no
// format writes anyway.
std::optional<int64_t> Nanoseconds(long double ms);

// The floor of n / d for d > 0.
constexpr int64_t FloorDiv(int64_t n, int64_t d) {
  return n / d - (n % d < 0 ? 1 : 0);
}

// The retiming of one reading: a time factor, an offset in seconds, the frame rate that
// frame numbers of the input count in, and the output's grid. A reader gets one and changes
// no setting: a rate the file declares makes a second retimer (AtInputFps) for that file alone.
class Retimer {
 public:
  Retimer(double timeFactor, double offsetSeconds, double inputFps, TimeGrid grid = nullptr,
          double outputFps = 25.0);
  // The settings' numbers and the grid of their output format.
  explicit Retimer(const ConversionSettings& s);

  // A time of whole milliseconds: R(ms × timeFactor + offsetSeconds × 1000), R rounding halves
  // to even, or that sum rounded once to the output's grid. An offset of whole milliseconds
  // is added after the rounding, which is the same and keeps the factor's product exact.
  int64_t Retime(int64_t ms) const;
  // A time of the source that may have a fraction of a millisecond (TTML's frames and ticks):
  // a whole one is retimed as above, the halves of one with a fraction go away from zero.
  int64_t RetimeFraction(long double ms) const;
  // A time retimed by its reader's own formula (MicroDVD frames), rounded by the reader to
  // milliseconds, on the output's grid.
  int64_t OnGrid(int64_t rounded, long double exact) const {
    return grid_ == nullptr ? rounded : grid_(rounded, exact, outputFps_);
  }
  Retimer AtInputFps(double fps) const {
    return Retimer(timeFactor_, offsetSeconds_, fps, grid_, outputFps_);
  }

  double TimeFactor() const { return timeFactor_; }
  double OffsetSeconds() const { return offsetSeconds_; }
  double InputFps() const { return inputFps_; }

 private:
  // The product plus the offset, rounded once to milliseconds (halves to even or away from
  // zero) and placed on the output's grid.
  int64_t Shifted(long double product, bool halvesToEven) const;

  double timeFactor_;
  double offsetSeconds_;
  double inputFps_;
  TimeGrid grid_;
  double outputFps_;
  long double shiftMs_;  // the offset in milliseconds
  int64_t shift_ = 0;    // the same, when it is whole
  bool shiftWhole_ = false;
  bool shiftFails_ = false;  // beyond the 64-bit range
};

}  // namespace velmora
