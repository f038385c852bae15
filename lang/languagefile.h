#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The first lines of a small text file, as bytes without their line ends. CR LF, lone LF and
// lone CR end a line; a leading UTF-8 byte-order mark is dropped. Reading stops after maxLines
// lines or kMaxSmallFileBytes bytes, so that an endless source (a device, a FIFO that keeps
// writing) cannot fill the memory. Throws Failure("Datei %s kann nicht geöffnet werden").
std::vector<std::string> ReadFirstLines(const std::string& path, size_t maxLines);

// Far beyond any language or settings file; what lies past it is never read.
constexpr size_t kMaxSmallFileBytes = size_t{1} << 20;

// A language file: one text per line, addressed by position. Texts are UTF-8: a file that is
// valid UTF-8 is taken as it is, any other is read as Windows-1252.
class LanguageFile {
 public:
  // The number of lines the format uses; further lines are ignored. Line 57 (the repair
  // button) came later: a file without it keeps that text's default (LanguageTarget::added).
  static constexpr size_t kLineCount = 58;

  LanguageFile() = default;
  explicit LanguageFile(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Throws Failure("Datei %s kann nicht geöffnet werden") before anything is applied.
  static LanguageFile Load(const std::string& path);

  bool Has(size_t i) const { return i < lines_.size(); }
  // Line i, or the empty text when the file has no such line.
  std::string_view Line(size_t i) const {
    return i < lines_.size() ? std::string_view(lines_[i]) : std::string_view{};
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace velmora
