/*
 * Turns the sync calculator's two reference pairs into a frame rate, offset or factor.
 * ReadSyncTimes reads each group as seconds or as run-together hhmmss. CalculateSync chooses one
 * of four linear solutions by whether the input and output formats count frames. It works on a
 * copy and stores that copy only after every division has succeeded. SyncLabelTexts formats the
 * stored results for the labels.
 */
#include "core/sync.h"

#include "core/failure.h"
#include "core/formattable.h"
#include "core/numbers.h"
#include "core/settings.h"

namespace velmora {

namespace {

double Divide(double dividend, double divisor) {
  if (divisor == 0) {
    // 0/0 is reported as an invalid operation; any other dividend over 0 as a division by zero.
    throw Failure(std::string(dividend == 0 ? kInvalidFloatOperation : kFloatDivisionByZero));
  }
  return dividend / divisor;
}

double HhmmssValue(std::string_view text) {
  // "013000.5" is 1 × 3600 + 30 × 60 + 0.5 = 5400.5 s; the seconds piece takes everything from the
  // fifth character on.
  return SyncEntryValue(text.substr(0, 2)) * 3600 + SyncEntryValue(text.substr(2, 2)) * 60 +
         SyncEntryValue(text.substr(4));
}

}  // namespace

double SyncEntryValue(std::string_view text) {
  double value = 0;
  ParseNumberOrDecimalComma(text, value);
  return value;
}

bool ReadSyncTimes(std::string_view first, std::string_view second, TimeEntryMode mode, double& t1,
                   double& t2) {
  if (mode == TimeEntryMode::Seconds) {
    t1 = SyncEntryValue(first);
    t2 = SyncEntryValue(second);
    return true;
  }
  // Both entries are checked before either is read, so a short one leaves t1 and t2 untouched.
  if (first.size() < 6 || second.size() < 6) return false;
  t1 = HhmmssValue(first);
  t2 = HhmmssValue(second);
  return true;
}

bool CalculateSync(const SyncEntries& entries, int32_t inputFormat, int32_t outputFormat,
                   SyncResults& results) {
  double s1, s2, t1, t2;
  if (!ReadSyncTimes(entries.int1, entries.int2, entries.sourceMode, s1, s2) ||
      !ReadSyncTimes(entries.ot1, entries.ot2, entries.targetMode, t1, t2)) {
    return false;
  }
  // The reset comes before the zero check and before any division, so it survives both a false
  // return and a throw.
  results.resultFactor = 1;
  if (t1 == 0 || s1 == 0) return false;

  // Every case carries s1 to t1 and s2 to t2 under the retiming rule; a MicroDVD side counts
  // in frames. Nothing is stored until every division has succeeded.
  SyncResults r = results;
  const bool framesIn = CountsFrames(inputFormat);
  const bool framesOut = CountsFrames(outputFormat);
  if (framesIn && !framesOut) {
    // Frames 250 and 500 against 10 s and 20 s give 250 / 10 = 25 fps and an offset of 10 − 250 /
    // 25 = 0.
    r.resultInputFps = Divide(s2 - s1, t2 - t1);
    r.resultOffset = t1 - Divide(s1, r.resultInputFps);
    r.resultOutputFps = 0;
  } else if (!framesIn && framesOut) {
    r.resultOutputFps = Divide(t2 - t1, s2 - s1);
    r.resultOffset = Divide(t1, r.resultOutputFps) - s1;
    r.resultInputFps = 0;
  } else if (framesIn && framesOut) {
    // Output frames at 1 per second are the target frames themselves.
    r.resultOutputFps = 1;
    r.resultInputFps = Divide(s2 - s1, t2 - t1);
    r.resultOffset = t1 - Divide(s1, r.resultInputFps);
  } else {
    // Source 10 s and 20 s against target 12 s and 32 s give a factor of 20 / 10 = 2 and an offset
    // of 12 − 10 × 2 = −8.
    r.resultFactor = Divide(t2 - t1, s2 - s1);
    r.resultOffset = t1 - s1 * r.resultFactor;
    r.resultInputFps = 0;
    r.resultOutputFps = 0;
  }
  results = r;
  return true;
}

std::array<std::string, 4> SyncLabelTexts(const SyncResults& results) {
  // The rates show three decimals, the offset one, the factor five.
  return {FormatFixed(results.resultInputFps, 3) + " fps",
          FormatFixed(results.resultOutputFps, 3) + " fps",
          FormatFixed(results.resultOffset, 1) + " s", FormatFixed(results.resultFactor, 5)};
}

}  // namespace velmora
