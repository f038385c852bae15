#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// How a group of the sync calculator writes its two times: plain seconds (or frame numbers on
// a MicroDVD side), or hours, minutes and seconds run together ("013000.5").
enum class TimeEntryMode { Seconds, Hhmmss };

// What the user typed into the sync calculator: two reference points, each as the time of a
// cue in the file (source) and the time where it belongs (target).
struct SyncEntries {
  std::string int1, int2;  // first and second source time
  std::string ot1, ot2;    // first and second target time
  TimeEntryMode sourceMode = TimeEntryMode::Seconds;
  TimeEntryMode targetMode = TimeEntryMode::Seconds;
};

// The calculator's results; after OK they become inputFps, outputFps, offsetSeconds and
// timeFactor. All 0 until a calculation gets far enough to set them.
struct SyncResults {
  double resultOffset = 0;
  double resultInputFps = 0;
  double resultOutputFps = 0;
  double resultFactor = 0;
};

// The value a sync entry contributes: a number, or with a decimal comma as the point; the
// empty text and anything malformed count as 0, never as an error.
double SyncEntryValue(std::string_view text);

// Reads the two times of one group in seconds (or frames). False when the group is in hhmmss
// mode and either entry is shorter than six characters, which stops the whole calculation.
bool ReadSyncTimes(std::string_view first, std::string_view second, TimeEntryMode mode, double& t1,
                   double& t2);

// One run of the calculator against the formats selected now. Returns true when new results
// were set (the labels follow them), false when it stopped silently: before touching anything
// on a short hhmmss entry, or after resetting the factor to 1 on a first time of 0.
// A division by zero throws Failure ("Gleitkommadivision durch Null", or
// "Ungültige Gleitkommaoperation" for 0/0); only the factor reset has happened then.
bool CalculateSync(const SyncEntries& entries, int32_t inputFormat, int32_t outputFormat,
                   SyncResults& results);

// The texts of the result labels infps, ofps, oset and fkt.
std::array<std::string, 4> SyncLabelTexts(const SyncResults& results);

}  // namespace velmora
