// Detection, then the reader of the detected (or a chosen) format, then every writer on the
// resulting cue list; in the strict reading and in the repair reading, with a SAMI class
// chosen. Then the console's own way with the same bytes: loading from a file and the one-pass
// conversion. Failures are the expected outcome of bad input; anything else that escapes, and
// every sanitizer report, is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs beyond 1 MiB (up to 8 MiB) find what only a large file shows (stream blocks, the
  // spill of a large output), but each costs as much as a thousand small ones: only one in
  // eight of them is run, and only the console's way. As libFuzzer seldom grows an input that
  // far, one small input in 256 is also read repeated to just beyond 1 MiB (half a second
  // with the sanitizers, so that these take about as long as all the others together).
  constexpr size_t kSmall = size_t{1} << 20;
  if (size < 2 || size > 8 * kSmall) return 0;
  if (size > kSmall && data[size - 1] % 8 != 0) return 0;
  const uint8_t choice = data[0];
  const uint8_t timing = data[1];
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string repeated;
  if (!bytes.empty() && size <= kSmall && (choice & 0xF0) == 0xF0 && (timing & 0x0F) == 0x0C) {
    while (repeated.size() <= kSmall) repeated.append(bytes);
    bytes = repeated;
  }

  if (bytes.size() <= kSmall) {
    for (bool repair : {false, true}) fuzzkit::RunOnce(bytes, choice, timing, repair);
  }
  // The console's way costs ten times the rest (a file, blocks of a megabyte to stream through,
  // a save): one input in four takes it, every large one.
  if (bytes.size() > kSmall || (timing & 0x0C) == 0x0C) {
    fuzzkit::RunConsole(bytes, choice, timing, (choice & 1) != 0);
  }
  return 0;
}
