// One reader at a time: the format named by VELMORA_FUZZ_READER (its console key, "sr", "tt",
// ...) reads every input, in the strict and the repair reading, and every writer writes its
// cue list. The all-in-one target spreads its time over detection, every reader and the
// console; this one spends it all on one reader, so that deep states of each (a script's
// override blocks, a TTML document's styles) are reached. VELMORA_FUZZ_READER=list prints the
// keys of the table, one a line, for fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "fuzz/fuzzkit.h"

namespace {

std::optional<velmora::FormatCode> reader;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* key = std::getenv("VELMORA_FUZZ_READER");
  if (key != nullptr && std::string_view(key) == "list") {
    for (const velmora::FormatInfo& f : velmora::Formats()) {
      std::printf("%.*s\n", static_cast<int>(f.identity.key.size()), f.identity.key.data());
    }
    std::exit(0);
  }
  if (key != nullptr) {
    for (const velmora::FormatInfo& f : velmora::Formats()) {
      if (velmora::EqualsNoCase(key, f.identity.key)) reader = f.code;
    }
  }
  if (!reader) {
    std::fprintf(stderr,
                 "VELMORA_FUZZ_READER names no format key (list: VELMORA_FUZZ_READER=list)\n");
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two leading bytes choose the timing and the class, as in the all-in-one target.
  if (size < 2 || size > (size_t{1} << 20)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  for (bool repair : {false, true}) fuzzkit::RunOnce(bytes, data[0], data[1], repair, reader);
  return 0;
}
