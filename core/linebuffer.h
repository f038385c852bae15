#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The line buffer is three parts that each own what they hold, so that a buffer moves with
// the compiler's own moves:
//   - the arena owns the memory the lines lie in: blocks for appended lines, or one block
//     holding a loaded file's bytes;
//   - the index says where each line lies, in one of two forms: the general one (a pointer
//     and a length per line) or the compact one of a loaded file (four bytes per line);
//   - the stream stage, while a sink is set, counts the lines handed on and forgotten.
// What holds between them at every public call:
//   - every line the index names lies in memory the arena owns;
//   - the compact index exists only for a loaded file with nothing appended, and then the
//     arena has no free room, so that an append always takes the slow path that expands it;
//   - while streaming the arena holds one block, and the staged lines fill it from its start,
//     each followed by its CR LF;
//   - while the index says its lines end in CR LF (a buffer built by appending), each line is
//     followed in the arena by its CR LF, so that lines lying back to back are saved as one
//     range;
//   - a moved-from part is empty, like a moved-from vector.

#include "core/fileload.h"

namespace velmora {

class LineBuffer;

// Receives the lines of a streaming LineBuffer a batch at a time (see LineBuffer::StreamTo).
class LineSink {
 public:
  virtual ~LineSink() = default;
  // staged holds the batch (StagedCount, Staged); bytes is the same lines back to back, each
  // with its CR LF. Returns how many lines from the front it consumed; the rest are staged
  // again before any new line. last is true for the final batch.
  virtual size_t Take(const LineBuffer& staged, std::string_view bytes, bool last) = 0;
};

// How many lines of a loaded file the bytes close: each LF, and each CR that no LF follows. A
// CR at the very end is not counted, since the LF that would join it may still be on its way.
size_t CountClosedLines(std::string_view bytes);

namespace linebuffer_parts {

// A value that a move hands over and leaves at T{} behind, as a moved vector is left empty:
// with it the parts need no hand-written moves.
template <typename T>
class ResetOnMove {
 public:
  ResetOnMove() = default;
  ResetOnMove(const ResetOnMove&) = default;
  ResetOnMove& operator=(const ResetOnMove&) = default;
  ResetOnMove(ResetOnMove&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
  ResetOnMove& operator=(ResetOnMove&& other) noexcept {
    value_ = std::exchange(other.value_, T{});
    return *this;
  }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

// Hands out large blocks backed by huge pages where the system allows it: a file of hundreds
// of megabytes otherwise costs one page fault per 4 KiB, which dominates the run.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p, size_t bytes);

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

// A line's place in memory. Twelve bytes instead of a string_view's sixteen: for subtitle
// files the index is about as large as the text itself, so this decides the peak memory.
// A line of 4 GiB or more cannot be indexed and fails like a failed allocation.
struct Line {
  const char* data;
  uint32_t size;
  std::string_view View() const { return {data, size}; }
  static Line Of(std::string_view s);
} __attribute__((packed));

// The memory the lines lie in.
class Arena {
 public:
  // Free room at the end of the current block.
  size_t Left() const { return free_->left; }
  // n <= Left().
  char* TakeUnchecked(size_t n) {
    char* p = free_->at;
    free_->at += n;
    free_->left -= n;
    return p;
  }
  // A new block for at least n bytes; blocks grow with the arena, so that a large output
  // needs few of them. Returns the first n bytes.
  char* TakeFromNewBlock(size_t n);
  // Takes over a block of AllocateLarge, also when this fails; its first used bytes are
  // taken, the rest is free room.
  void Adopt(char* data, size_t size, size_t used);
  bool Owns(const char* p) const;
  void Clear();

  // Streaming keeps one block. Its bytes in use, from its start:
  std::string_view OnlyBlockInUse() const;

 private:
  struct Release {
    size_t size;
    void operator()(char* p) const { FreeLarge(p, size); }
  };

 public:
  using Block = std::unique_ptr<char, Release>;
  // Keeps the bytes from keep on at the front of the block, in a larger block when they and
  // need more bytes do not fit. to is where keep's byte now lies; a replaced block is handed
  // back in retired, so that pointers into it can still be translated.
  struct Moved {
    char* to;
    Block retired;
  };
  Moved KeepTail(const char* keep, size_t need);

 private:
  struct Free {
    char* at = nullptr;
    size_t left = 0;
    size_t blockBytes = 0;  // all blocks together
  };
  std::vector<Block> blocks_;
  ResetOnMove<Free> free_;
};

// Where each line lies, and which lines count: those from first on.
class LineIndex {
 public:
  size_t Size() const { return Total() - *first_; }
  // i < Size().
  std::string_view Get(size_t i) const {
    return compact_->on ? CompactLine(*first_ + i) : lines_[*first_ + i].View();
  }
  bool IsCompact() const { return compact_->on; }
  // Only in the general form.
  void Push(Line line) { lines_.push_back(line); }
  void Reserve(size_t lines) { lines_.reserve(*first_ + lines); }
  void DropFront(size_t n) { *first_ += n < Size() ? n : Size(); }
  void Erase(size_t i);
  // Points line i at the text given, which the caller keeps alive. followedByCrLf tells
  // whether a CR LF follows it in memory.
  void Set(size_t i, std::string_view line, bool followedByCrLf);
  // Line i becomes the tail of itself given, in place in either form; false where the
  // compact form cannot say it (any line but the first, whose start ends the line before).
  bool CutFrontInPlace(size_t i, std::string_view tail);
  void Expand();
  void Clear();
  // Every line is followed in memory by its CR LF (built by appending); a loaded file keeps
  // its own line ends, so its lines are not.
  bool LinesEndInCrLf() const { return !*notCrLfImage_; }
  // A loaded file's text as it was loaded, while the index is still the compact one of that
  // file from its first line; nullptr otherwise (lines dropped, cut, changed or appended).
  const char* LoadedText(size_t& size) const {
    if (!compact_->on || *first_ != 0 || (!starts_.empty() && starts_[0] != 0)) return nullptr;
    size = compact_->textEnd;
    return compact_->base;
  }

  // Builders; the index is empty before.
  // Text whose every line ends in CR LF (SetText's copy): the general form.
  void BuildAtCrLf(const char* data, size_t size);
  // A loaded file, where CR LF, lone LF and lone CR each end a line: the compact form, or the
  // general one for a text of 4 GiB or more.
  void BuildAtAnyLineEnd(const char* data, size_t size);

  // Calls emit with consecutive pieces of the whole text (lines with their CR LF).
  template <typename Emit>
  void ForEachRange(Emit emit) const;
  size_t TextSize() const;

  // Streaming: forgets the first n lines for good and moves the rest from keep to to.
  void ForgetFront(size_t n);
  void Rebase(const char* keep, const char* to);
  const char* Start(size_t i) const { return lines_[*first_ + i].data; }

 private:
  size_t Total() const { return compact_->on ? starts_.size() : lines_.size(); }

  // A line ends where the next one starts, less its line end; the last one at the text's end.
  std::string_view CompactLine(size_t j) const {
    const size_t start = starts_[j];
    const bool last = j + 1 == starts_.size();
    if (last && compact_->lastOpen) return {compact_->base + start, compact_->textEnd - start};
    const char* base = compact_->base;
    const size_t next = last ? compact_->textEnd : starts_[j + 1];
    // next - 1 is the line end; an LF there may close a CR LF that belongs to this line.
    const bool crlf = base[next - 1] == '\n' && next >= start + 2 && base[next - 2] == '\r';
    return {base + start, next - 1 - (crlf ? 1 : 0) - start};
  }

  std::vector<Line, LargeAllocator<Line>> lines_;
  ResetOnMove<size_t> first_;
  // A loaded file's form: the offset of each line's start in the file's block.
  std::vector<uint32_t, LargeAllocator<uint32_t>> starts_;
  struct Compact {
    bool on = false;
    const char* base = nullptr;
    size_t textEnd = 0;
    bool lastOpen = false;  // the text's last line has no line end
  };
  ResetOnMove<Compact> compact_;
  ResetOnMove<bool> notCrLfImage_;
};

// While a sink is set, appended lines are staged and handed on; streamed counts those
// handed on and forgotten.
struct StreamStage {
  LineSink* sink = nullptr;
  size_t streamed = 0;
};

}  // namespace linebuffer_parts

// An ordered list of 8-bit text lines without their line ends.
//
// Lines are views into an arena the buffer owns: loading a file keeps the file's bytes in one
// block and only indexes the line starts, appending copies the text once into the arena.
// A view returned by Get stays valid until the buffer is cleared, assigned or destroyed;
// appending to the same buffer does not move existing lines.
class LineBuffer {
 public:
  LineBuffer() = default;
  // A copy holds the lines in one new block; it does not stream.
  LineBuffer(const LineBuffer& other);
  LineBuffer& operator=(const LineBuffer& other);
  LineBuffer(LineBuffer&& other) noexcept = default;
  LineBuffer& operator=(LineBuffer&& other) noexcept = default;
  ~LineBuffer() = default;

  size_t Count() const { return stream_->streamed + index_.Size(); }
  // An index at or beyond Count reads as the empty text, and so does a line that has been
  // streamed away (below streamed the index wraps around to a huge one).
  std::string_view Get(size_t i) const {
    i -= stream_->streamed;
    if (i >= index_.Size()) return {};
    return index_.Get(i);
  }
  std::string_view operator[](size_t i) const { return Get(i); }

  // Appends one line per CR LF separated piece: a text ending in CR LF also appends an empty
  // line after its last piece, and the empty text appends one empty line.
  void Append(std::string_view text);
  // Appends exactly one line; the caller guarantees it holds no CR LF.
  void AppendLine(std::string_view line) {
    // Inline for the common case of room in the current block: readers and writers append
    // several lines per cue.
    const size_t n = line.size() + 2;
    if (n > arena_.Left() || line.size() > UINT32_MAX) {
      AppendLineSlow(line);
      return;
    }
    char* p = arena_.TakeUnchecked(n);
    if (!line.empty()) std::memcpy(p, line.data(), line.size());
    p[line.size()] = '\r';
    p[line.size() + 1] = '\n';
    index_.Push(linebuffer_parts::Line{p, static_cast<uint32_t>(line.size())});
  }
  // Appends one line made of several pieces, without an intermediate string.
  void AppendJoined(std::initializer_list<std::string_view> pieces);

  void Delete(size_t i);
  // Removes the first n lines in constant time.
  void DeleteFirst(size_t n) { index_.DropFront(n); }
  // A piece of this buffer's own lines is taken as it lies, without a copy; a tail of the
  // first line also keeps a loaded file's compact index.
  void ReplaceLine(size_t i, std::string_view line);
  void Clear();
  void Reserve(size_t lines) {
    if (stream_->sink == nullptr) index_.Reserve(lines);
  }

  // Streaming: from now on appended lines are staged in a block of batchBytes and handed to
  // sink whenever the block is full, then forgotten, so that a buffer of any length costs one
  // block. Count still counts every line; a streamed line reads as empty. Only appending is
  // allowed until EndStream, which hands over the last batch. Clears the buffer first.
  void StreamTo(LineSink* sink, size_t batchBytes = size_t{1} << 20);
  // Without handOver the staged lines stay where they are (after a failure).
  void EndStream(bool handOver = true);
  size_t StagedCount() const { return index_.Size(); }
  std::string_view Staged(size_t j) const { return index_.Get(j); }

  // Every line followed by CR LF.
  std::string Text() const;
  size_t TextSize() const { return index_.TextSize(); }
  // Splits at CR LF; a CR LF at the very end gives no extra empty line.
  void SetText(std::string_view text);

  // Loads a file: CR LF, lone LF and lone CR each end a line. A leading UTF-8 byte-order mark
  // is removed and remembered in HadByteOrderMark(). Pipes and devices are read to their end
  // (ReadWholeFile), unless kinds says regular files only. Throws Failure("Datei %s kann
  // nicht geöffnet werden").
  void LoadFromFile(const std::string& path, FileKinds kinds = FileKinds::Any);
  // The same for the start of a file: reading stops once maxLines lines are closed or
  // maxBytes have been read, so that an endless source cannot fill the memory. What follows
  // the last line wanted may be loaded too.
  void LoadFirstLines(const std::string& path, size_t maxLines, size_t maxBytes,
                      FileKinds kinds = FileKinds::Any);
  // The same for bytes already in memory.
  void LoadFromBytes(std::string_view bytes);
  // Takes over a block of AllocateLarge holding a whole file (also when this fails) and
  // indexes its lines, as LoadFromFile does with the block it reads.
  void LoadFromBlock(const LoadedBlock& block) {
    AdoptLoaded(block.data, block.capacity, block.length);
  }
  bool HadByteOrderMark() const { return *hadBom_; }
  // The bytes of the loaded file, its byte-order mark included, for a reader of a binary
  // format: empty unless the buffer holds a loaded file unchanged.
  std::string_view LoadedBytes() const;
  // Writes the whole text (CR LF line ends) through SafeFileWriter: the target is the old
  // file or the complete new one. Throws Failure("Datei %s kann nicht erstellt werden").
  // neverWaitForReader: a FIFO without a reader fails at once (SafeFileWriter).
  void SaveToFile(const std::string& path, bool withByteOrderMark = false,
                  bool neverWaitForReader = false) const;

 private:
  void AppendLineSlow(std::string_view line);
  // Room for n bytes at the end of the arena: hands a full batch to the sink while streaming,
  // and expands a compact index, which cannot point into appended blocks.
  char* Allocate(size_t n);
  // Copies a line into the arena, followed by CR LF.
  std::string_view Store(std::string_view s);
  // Hands the staged lines to the sink and makes room for need more bytes.
  void FlushBatch(bool last, size_t need);
  // Takes over a block (of AllocateLarge) holding a whole file and indexes its lines.
  void AdoptLoaded(char* data, size_t capacity, size_t length);

  linebuffer_parts::Arena arena_;
  linebuffer_parts::LineIndex index_;
  linebuffer_parts::ResetOnMove<linebuffer_parts::StreamStage> stream_;
  linebuffer_parts::ResetOnMove<bool> hadBom_;
};

}  // namespace velmora
