#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileload.h"

namespace velmora {

// The first lines of a small text file, as bytes without their line ends. CR LF, lone LF and
// lone CR end a line; a leading UTF-8 byte-order mark is dropped. Reading stops after maxLines
// lines or kMaxSmallFileBytes bytes, so that an endless source (a device, a FIFO that keeps
// writing) cannot fill the memory; RegularOnly refuses anything but a regular file without
// waiting on it. Throws Failure("Datei %s kann nicht geöffnet werden").
std::vector<std::string> ReadFirstLines(const std::string& path, size_t maxLines,
                                        FileKinds kinds = FileKinds::Any);

// Far beyond any language or settings file; what lies past it is never read.
constexpr size_t kMaxSmallFileBytes = size_t{1} << 20;

// A language file: one text per line, addressed by position. Texts are UTF-8: a file that is
// valid UTF-8 is taken as it is, any other is read as Windows-1252.
class LanguageFile {
 public:
  // The number of lines the format uses, one past the language table's last line (the last
  // format's filter entry); further lines are ignored. The lines from the 58th on came later,
  // one or two at a time (the language table marks them as added): a file without them keeps
  // those texts' defaults (LanguageTarget::added).
  static size_t LineCount();

  LanguageFile() = default;
  explicit LanguageFile(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Throws Failure("Datei %s kann nicht geöffnet werden") before anything is applied.
  static LanguageFile Load(const std::string& path);

  // How many lines the file has, at most LineCount().
  size_t Count() const { return lines_.size(); }
  bool Has(size_t i) const { return i < lines_.size(); }
  // Line i, or the empty text when the file has no such line.
  std::string_view Line(size_t i) const {
    return i < lines_.size() ? std::string_view(lines_[i]) : std::string_view{};
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace velmora
