#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileload.h"

namespace velmora {

class LineBuffer;

// Removed by loading and remembered (HadByteOrderMark); written back on request.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Receives the lines of a streaming LineBuffer a batch at a time (see LineBuffer::StreamTo).
class LineSink {
 public:
  virtual ~LineSink() = default;
  // staged holds the batch (StagedCount, Staged); bytes is the same lines back to back, each
  // with its CR LF. Returns how many lines from the front it consumed; the rest are staged
  // again before any new line. last is true for the final batch.
  virtual size_t Take(const LineBuffer& staged, std::string_view bytes, bool last) = 0;
};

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
  LineBuffer(LineBuffer&& other) noexcept;
  LineBuffer& operator=(LineBuffer&& other) noexcept;

  size_t Count() const { return streamed_ + IndexSize() - first_; }
  // An index at or beyond Count reads as the empty text, and so does a line that has been
  // streamed away (below streamed_ the index wraps around to a huge one).
  std::string_view Get(size_t i) const {
    i -= streamed_;
    if (i >= IndexSize() - first_) return {};
    return compact_ ? CompactLine(first_ + i) : lines_[first_ + i].View();
  }
  std::string_view operator[](size_t i) const { return Get(i); }

  // Appends one line per CR LF separated piece: a text ending in CR LF also appends an empty
  // line after its last piece, and the empty text appends one empty line.
  void Append(std::string_view text);
  // Appends exactly one line; the caller guarantees it holds no CR LF.
  void AppendLine(std::string_view line) {
    // Inline for the common case of room in the current chunk: readers and writers append
    // several lines per cue.
    const size_t n = line.size() + 2;
    if (n > chunkLeft_ || line.size() > UINT32_MAX) {
      AppendLineSlow(line);
      return;
    }
    char* p = chunkFree_;
    chunkFree_ += n;
    chunkLeft_ -= n;
    if (!line.empty()) std::memcpy(p, line.data(), line.size());
    p[line.size()] = '\r';
    p[line.size() + 1] = '\n';
    lines_.push_back(Line{p, static_cast<uint32_t>(line.size())});
  }
  // Appends one line made of several pieces, without an intermediate string.
  void AppendJoined(std::initializer_list<std::string_view> pieces);

  void Delete(size_t i);
  // Removes the first n lines in constant time.
  void DeleteFirst(size_t n);
  void ReplaceLine(size_t i, std::string_view line);
  void Clear();
  void Reserve(size_t lines) {
    if (sink_ == nullptr) lines_.reserve(first_ + lines);
  }

  // Streaming: from now on appended lines are staged in a block of batchBytes and handed to
  // sink whenever the block is full, then forgotten, so that a buffer of any length costs one
  // block. Count still counts every line; a streamed line reads as empty. Only appending is
  // allowed until EndStream, which hands over the last batch. Clears the buffer first.
  void StreamTo(LineSink* sink, size_t batchBytes = size_t{1} << 20);
  // Without handOver the staged lines stay where they are (after a failure).
  void EndStream(bool handOver = true);
  size_t StagedCount() const { return lines_.size() - first_; }
  std::string_view Staged(size_t j) const { return lines_[first_ + j].View(); }
  ~LineBuffer();

  // Every line followed by CR LF.
  std::string Text() const;
  size_t TextSize() const;
  // Splits at CR LF; a CR LF at the very end gives no extra empty line.
  void SetText(std::string_view text);

  // Loads a file: CR LF, lone LF and lone CR each end a line. A leading UTF-8 byte-order mark
  // is removed and remembered in HadByteOrderMark(). Pipes and devices are read to their end
  // (ReadWholeFile), unless kinds says regular files only. Throws Failure("Datei %s kann
  // nicht geöffnet werden").
  void LoadFromFile(const std::string& path, FileKinds kinds = FileKinds::Any);
  // The same for bytes already in memory.
  void LoadFromBytes(std::string_view bytes);
  bool HadByteOrderMark() const { return hadBom_; }
  // Writes the whole text (CR LF line ends) through SafeFileWriter: the target is the old
  // file or the complete new one. Throws Failure("Datei %s kann nicht erstellt werden").
  void SaveToFile(const std::string& path, bool withByteOrderMark = false) const;

 private:
  // A line's place in the arena. Twelve bytes instead of a string_view's sixteen: for subtitle
  // files the index is about as large as the text itself, so this decides the peak memory.
  // A line of 4 GiB or more cannot be indexed and fails like a failed allocation.
  struct Line {
    const char* data;
    uint32_t size;
    std::string_view View() const { return {data, size}; }
  } __attribute__((packed));
  static Line MakeLine(const char* data, size_t size);

  // A loaded file's index, four bytes a line: the offset of each line's start in the block.
  // A line ends where the next one starts, less its line end; the last one at the text's end.
  // Only reading, dropping leading lines and cutting the first line's front keep this form;
  // anything else turns it into the general one first (Expand).
  std::string_view CompactLine(size_t j) const {
    const size_t start = starts_[j];
    const bool last = j + 1 == starts_.size();
    if (last && lastOpen_) return {base_ + start, textEnd_ - start};
    const size_t next = last ? textEnd_ : starts_[j + 1];
    // next - 1 is the line end; an LF there may close a CR LF that belongs to this line.
    const bool crlf = base_[next - 1] == '\n' && next >= start + 2 && base_[next - 2] == '\r';
    return {base_ + start, next - 1 - (crlf ? 1 : 0) - start};
  }
  size_t IndexSize() const { return compact_ ? starts_.size() : lines_.size(); }
  void Expand();

  // Hands out large blocks backed by huge pages where the system allows it: a file of
  // hundreds of megabytes otherwise costs one page fault per 4 KiB, which dominates the run.
  template <typename T>
  struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
    bool operator==(const LargeAllocator&) const { return true; }
  };
  static void* AllocateLarge(size_t bytes);
  static void FreeLarge(void* p, size_t bytes);

  void AppendLineSlow(std::string_view line);
  std::string_view Store(std::string_view s);
  // Calls emit with consecutive pieces of the whole text (lines with their CR LF).
  template <typename Emit>
  void ForEachRange(Emit emit) const;
  char* Allocate(size_t n);
  // Hands the staged lines to the sink and makes room for need more bytes.
  void FlushBatch(bool last, size_t need);
  void AddChunk(char* data, size_t size);
  // Takes ownership of a block holding a whole file and indexes its lines.
  void AdoptLoaded(char* data, size_t capacity, size_t length);
  void IndexLines(const char* data, size_t size, bool anyLineEnd);

  struct Chunk {
    char* data;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  size_t chunkBytes_ = 0;
  char* chunkFree_ = nullptr;
  size_t chunkLeft_ = 0;
  std::vector<Line, LargeAllocator<Line>> lines_;
  size_t first_ = 0;
  LineSink* sink_ = nullptr;
  size_t streamed_ = 0;  // lines handed to a sink and forgotten
  bool compact_ = false;
  std::vector<uint32_t, LargeAllocator<uint32_t>> starts_;
  const char* base_ = nullptr;
  size_t textEnd_ = 0;
  bool lastOpen_ = false;  // the text's last line has no line end
  bool hadBom_ = false;
  // True while every line sits in the arena followed by CR LF (built by appending); a loaded
  // file keeps its own line ends, so its lines do not.
  bool linesEndInCrLf_ = true;
};

}  // namespace velmora
