#pragma once

#include <cstdint>

#include "core/settings.h"

namespace velmora {

// The retiming of one reading: a time factor, an offset in seconds, and the frame rate that
// frame numbers of the input count in. A reader gets one and changes no setting: a rate the
// file declares makes a second retimer (AtInputFps) for that file alone.
class Retimer {
 public:
  Retimer(double timeFactor, double offsetSeconds, double inputFps);
  explicit Retimer(const ConversionSettings& s)
      : Retimer(s.timeFactor, s.offsetSeconds, s.inputFps) {}

  // R(ms × timeFactor) + R(offsetSeconds × 1000), R rounding halves to even.
  int64_t Retime(int64_t ms) const;
  Retimer AtInputFps(double fps) const { return Retimer(timeFactor_, offsetSeconds_, fps); }

  double TimeFactor() const { return timeFactor_; }
  double OffsetSeconds() const { return offsetSeconds_; }
  double InputFps() const { return inputFps_; }

 private:
  double timeFactor_;
  double offsetSeconds_;
  double inputFps_;
  int64_t shift_ = 0;  // the offset in milliseconds, rounded once
  bool shiftFails_ = false;
};

}  // namespace velmora
