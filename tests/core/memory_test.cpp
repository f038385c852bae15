// One giant cue needs a few times its size at once; where that is more than the system has
// left, the run is refused with the out-of-memory failure before it starts, instead of the
// program being killed halfway.
#include "core/memory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/converter.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "tests/support.h"

namespace velmora {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

size_t FiftyMiB() {
  return 50 * kMiB;
}

// SAMI whose every cue holds `cueBytes` of text, `cues` of them.
std::string Sami(size_t cues, size_t cueBytes) {
  std::string text = "<SAMI><BODY>\r\n";
  for (size_t k = 0; k < cues; ++k) {
    text += "<SYNC Start=" + std::to_string(1000 * (k + 1)) + "><P>" + std::string(cueBytes, 'a') +
            "\r\n";
  }
  return text + "</BODY></SAMI>\r\n";
}

TEST(Memory, GiantCueBeyondWhatIsLeftIsRefusedBeforeTheRun) {
  struct Case {
    size_t cues, cueBytes;
    bool refused;
  } cases[] = {
      {1, 20 * kMiB, true},   // needs 60 MiB at once
      {1, 10 * kMiB, false},  // 30 MiB
      {2000, 10000, false},   // the same 20 MiB in small cues
  };
  TempDir dir;
  for (const auto& c : cases) {
    for (bool toFile : {false, true}) {
      Converter conv;
      conv.availableMemory = FiftyMiB;
      conv.settings.inputFormat = kSami;
      conv.settings.outputFormat = kSubRip;
      conv.indata.LoadFromBytes(Sami(c.cues, c.cueBytes));
      bool refused = false;
      try {
        if (toFile) {
          conv.ConvertToFile(dir.Path("out.srt"));
        } else {
          conv.LiesDatei();
        }
      } catch (const std::bad_alloc&) {
        refused = true;
      }
      EXPECT_EQ(refused, c.refused) << c.cues << " × " << c.cueBytes << (toFile ? " to file" : "");
    }
  }
}

TEST(Memory, TheSystemTellsWhatIsLeft) {
  const size_t left = AvailableMemory();
  EXPECT_GT(left, 0u);
  EXPECT_THROW(EnsureMemoryFor(SIZE_MAX), std::bad_alloc);
  EXPECT_NO_THROW(EnsureMemoryFor(1));
}

}  // namespace
}  // namespace velmora
