// The console program on any file: options, the code page named with --encoding, output key
// and numbers chosen by three leading bytes, then the one-pass conversion, with every line it
// prints checked as a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "fuzz/fuzzkit.h"

namespace {

// The code pages the window offers, then those that shift between character sets (their
// output must close every text), other spellings of UTF-8, and names that are no code page of
// bytes (refused).
std::vector<std::string> EncodingNames() {
  std::vector<std::string> names;
  for (std::string_view name : velmora::CommonEncodingNames()) names.emplace_back(name);
  for (const char* name :
       {"ISO-2022-JP", "ISO-2022-JP-2", "ISO-2022-KR", "ISO-2022-CN", "UTF-7", "utf8",
        "ISO-10646/UTF8/", "UTF-8//IGNORE", "wchar_t", "UTF-16LE", "UCS-4-INTERNAL", "klingon-7"}) {
    names.emplace_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The console's way costs a file and a save per input: small files only.
  if (size < 3 || size > (size_t{1} << 20)) return 0;
  static const std::vector<std::string> kNames = EncodingNames();
  const uint8_t choice = data[0];
  const uint8_t timing = data[1];
  // Byte three: no --encoding when it is 0, else a name of the list.
  const std::string_view encoding =
      data[2] == 0 ? std::string_view() : kNames[data[2] % kNames.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  fuzzkit::RunConsole(bytes, choice, timing, (choice & 1) != 0, encoding);
  return 0;
}
