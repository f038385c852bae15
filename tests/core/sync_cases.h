#pragma once

#include <array>
#include <cstdint>

#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/settings.h"
#include "core/sync.h"

namespace velmora {

// The four ways the sync calculator counts, one case each: seconds to seconds (D), input
// frames to seconds (A), seconds to output frames (B), frames to frames (C). The core's
// arithmetic and the window's calculator are checked against the same entries and results.
struct SyncFormatCase {
  const char* name;
  int32_t in, out;
  std::array<const char*, 4> times;  // first and second source time, then target, in seconds
  SyncResults results;               // offset, input fps, output fps, factor
  std::array<const char*, 4> labels;
};

inline const SyncFormatCase kSyncFormatCases[] = {
    {"D: seconds to seconds",
     kSubRip,
     kSubRip,
     {"10", "110", "12", "122"},
     {1, 0, 0, 1.1},
     {"0.000 fps", "0.000 fps", "1.0 s", "1.10000"}},
    {"A: input frames to seconds",
     kMicroDvd,
     kSami,
     {"250", "2750", "12", "112"},
     {2, 25, 0, 1},
     {"25.000 fps", "0.000 fps", "2.0 s", "1.00000"}},
    {"B: seconds to output frames",
     kSubViewer,
     kMicroDvd,
     {"12", "112", "250", "2750"},
     {-2, 0, 25, 1},
     {"0.000 fps", "25.000 fps", "-2.0 s", "1.00000"}},
    {"C: input frames to output frames",
     kMicroDvd,
     kMicroDvd,
     {"250", "2750", "300", "2700"},
     {300 - 250 / (2500.0 / 2400), 2500.0 / 2400, 1, 1},
     {"1.042 fps", "1.000 fps", "60.0 s", "1.00000"}},
};

}  // namespace velmora
