#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// An ordered list of 8-bit text lines without their line ends.
//
// Lines are views into an arena the buffer owns: loading a file keeps the file's bytes in one
// block and only indexes the line starts, appending copies the text once into the arena.
// A view returned by Get stays valid until the buffer is cleared, assigned or destroyed;
// appending to the same buffer does not move existing lines.
class LineBuffer {
 public:
  LineBuffer() = default;
  LineBuffer(const LineBuffer& other);
  LineBuffer& operator=(const LineBuffer& other);
  LineBuffer(LineBuffer&& other) noexcept { *this = std::move(other); }
  LineBuffer& operator=(LineBuffer&& other) noexcept;

  size_t Count() const { return lines_.size() - first_; }
  // An index at or beyond Count reads as the empty text.
  std::string_view Get(size_t i) const {
    return i < Count() ? lines_[first_ + i] : std::string_view{};
  }
  std::string_view operator[](size_t i) const { return Get(i); }

  // Appends one line per CR LF separated piece: a text ending in CR LF also appends an empty
  // line after its last piece, and the empty text appends one empty line.
  void Append(std::string_view text);
  // Appends exactly one line; the caller guarantees it holds no CR LF.
  void AppendLine(std::string_view line);
  // Appends one line made of several pieces, without an intermediate string.
  void AppendJoined(std::initializer_list<std::string_view> pieces);

  void Delete(size_t i);
  // Removes the first n lines in constant time.
  void DeleteFirst(size_t n);
  void ReplaceLine(size_t i, std::string_view line);
  void Clear();
  void Reserve(size_t lines) { lines_.reserve(first_ + lines); }

  // Every line followed by CR LF.
  std::string Text() const;
  size_t TextSize() const;
  // Splits at CR LF; a CR LF at the very end gives no extra empty line.
  void SetText(std::string_view text);

  // Loads a file: CR LF, lone LF and lone CR each end a line. A leading UTF-8 byte-order mark
  // is removed and remembered in HadByteOrderMark(). Throws Failure when the file cannot be read.
  void LoadFromFile(const std::string& path);
  bool HadByteOrderMark() const { return hadBom_; }
  // Writes the whole text (CR LF line ends) atomically: a temporary file beside the target is
  // renamed over it, so the target is either the old file or the complete new one.
  // Throws Failure("Datei %s kann nicht erstellt werden") when that is not possible.
  void SaveToFile(const std::string& path, bool withByteOrderMark = false) const;

 private:
  std::string_view Store(std::string_view s);
  char* Allocate(size_t n);
  void IndexLines(const char* data, size_t size, bool anyLineEnd);

  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  char* chunkFree_ = nullptr;
  size_t chunkLeft_ = 0;
  std::vector<std::string_view> lines_;
  size_t first_ = 0;
  bool hadBom_ = false;
};

// ASCII-only case folding: every other byte, umlauts included, compares exactly.
inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
std::string AsciiLowerCase(std::string_view s);
std::string AsciiUpperCase(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// 0-based index of the first case-insensitive match at or after from, or npos.
size_t FindNoCase(std::string_view s, std::string_view pattern, size_t from = 0);

// Removes every character with a code of 32 or less from both ends.
std::string_view Trim(std::string_view s);

// Replaces every occurrence of pattern (ASCII letters without case), left to right, never
// looking at inserted text again.
std::string ReplaceAllText(std::string_view s, std::string_view pattern,
                           std::string_view replacement);
// 1-based position p of the first match with from < p, or 0.
int FindTextFrom(std::string_view s, std::string_view pattern, int from);

// Text for display: valid UTF-8 stays as it is, anything else is read as Windows-1252.
std::string ToUtf8ForDisplay(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

}  // namespace velmora
