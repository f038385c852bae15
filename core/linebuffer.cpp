#include "core/linebuffer.h"

#include <sys/mman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/fileload.h"
#include "core/filesave.h"
#include "core/memory.h"

namespace velmora {

namespace {

constexpr size_t kChunkSize = size_t{4} << 10;
constexpr size_t kMaxChunkSize = size_t{64} << 20;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr std::string_view kCrLf = "\r\n";

}  // namespace

void* LineBuffer::AllocateLarge(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  // A whole file or a giant line: refused with a message rather than killed when untouched
  // memory promised by the system runs out later.
  if (bytes >= (size_t{64} << 20)) EnsureMemoryFor(bytes);
  size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  // Only a hint: without transparent huge pages the block works the same, just slower.
  ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void LineBuffer::FreeLarge(void* p, size_t bytes) {
  if (bytes < kHugePage) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

LineBuffer::Line LineBuffer::MakeLine(const char* data, size_t size) {
  if (size > UINT32_MAX) throw std::bad_alloc();
  return {data, static_cast<uint32_t>(size)};
}

LineBuffer::LineBuffer(const LineBuffer& other) {
  *this = other;
}

LineBuffer::LineBuffer(LineBuffer&& other) noexcept {
  *this = std::move(other);
}

LineBuffer& LineBuffer::operator=(LineBuffer&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  chunks_ = std::move(other.chunks_);
  chunkBytes_ = other.chunkBytes_;
  chunkFree_ = other.chunkFree_;
  chunkLeft_ = other.chunkLeft_;
  lines_ = std::move(other.lines_);
  first_ = other.first_;
  hadBom_ = other.hadBom_;
  linesEndInCrLf_ = other.linesEndInCrLf_;
  sink_ = other.sink_;
  streamed_ = other.streamed_;
  compact_ = other.compact_;
  starts_ = std::move(other.starts_);
  base_ = other.base_;
  textEnd_ = other.textEnd_;
  lastOpen_ = other.lastOpen_;
  other.chunks_.clear();
  other.lines_.clear();
  other.starts_.clear();
  other.Clear();
  return *this;
}

LineBuffer::~LineBuffer() {
  Clear();
}

LineBuffer& LineBuffer::operator=(const LineBuffer& other) {
  if (this == &other) return *this;
  Clear();
  hadBom_ = other.hadBom_;
  size_t bytes = other.TextSize();
  if (bytes > 0) AddChunk(static_cast<char*>(AllocateLarge(bytes)), bytes);
  const size_t live = other.IndexSize() - other.first_;
  lines_.reserve(live);
  for (size_t i = 0; i < live; ++i) {
    std::string_view line = Store(other.Get(other.streamed_ + i));
    lines_.push_back(MakeLine(line.data(), line.size()));
  }
  // A copy does not stream: it only knows how many lines went before.
  streamed_ = other.streamed_;
  return *this;
}

void LineBuffer::AddChunk(char* data, size_t size) {
  try {
    chunks_.push_back({data, size});
  } catch (...) {
    FreeLarge(data, size);
    throw;
  }
  chunkBytes_ += size;
  chunkFree_ = data;
  chunkLeft_ = size;
}

char* LineBuffer::Allocate(size_t n) {
  // Appended lines live in chunks, which the compact index cannot point to.
  if (compact_) Expand();
  if (n > chunkLeft_ && sink_ != nullptr) FlushBatch(false, n);
  if (n > chunkLeft_) {
    // Chunks grow with the buffer, so that a large output needs few of them.
    size_t size = std::clamp(chunkBytes_, kChunkSize, kMaxChunkSize);
    if (n > size) size = n;
    AddChunk(static_cast<char*>(AllocateLarge(size)), size);
  }
  char* p = chunkFree_;
  chunkFree_ += n;
  chunkLeft_ -= n;
  return p;
}

std::string_view LineBuffer::Store(std::string_view s) {
  // Every stored line is followed by its CR LF in the arena, so that a buffer built line by
  // line is its own file image: saving writes the arena as it stands.
  char* p = Allocate(s.size() + 2);
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\r';
  p[s.size() + 1] = '\n';
  return {p, s.size()};
}

template <typename Emit>
void LineBuffer::ForEachRange(Emit emit) const {
  if (!linesEndInCrLf_) {
    for (size_t i = first_; i < IndexSize(); ++i) {
      emit(compact_ ? CompactLine(i) : lines_[i].View());
      emit(kCrLf);
    }
    return;
  }
  // Neighbouring lines usually lie back to back with their CR LF: one range for the lot.
  size_t i = first_;
  while (i < lines_.size()) {
    const char* start = lines_[i].data;
    const char* end = start + lines_[i].size + 2;
    for (++i; i < lines_.size() && lines_[i].data == end; ++i) end += lines_[i].size + 2;
    emit(std::string_view(start, static_cast<size_t>(end - start)));
  }
}

void LineBuffer::AppendLineSlow(std::string_view line) {
  if (line.size() > UINT32_MAX) throw std::bad_alloc();
  std::string_view stored = Store(line);
  lines_.push_back(MakeLine(stored.data(), stored.size()));
}

void LineBuffer::AppendJoined(std::initializer_list<std::string_view> pieces) {
  size_t n = 0;
  for (auto piece : pieces) n += piece.size();
  if (n > UINT32_MAX) throw std::bad_alloc();
  char* start = Allocate(n + 2);
  char* p = start;
  for (auto piece : pieces) {
    // An empty view may carry a null pointer, which memcpy must not be given.
    if (piece.empty()) continue;
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  }
  p[0] = '\r';
  p[1] = '\n';
  lines_.push_back(MakeLine(start, n));
}

void LineBuffer::Append(std::string_view text) {
  size_t pos = 0;
  for (;;) {
    size_t crlf = text.find(kCrLf, pos);
    if (crlf == std::string_view::npos) {
      AppendLine(text.substr(pos));
      return;
    }
    AppendLine(text.substr(pos, crlf - pos));
    pos = crlf + 2;
  }
}

void LineBuffer::Delete(size_t i) {
  if (i >= Count()) return;
  if (i == 0) {
    ++first_;
  } else {
    Expand();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first_ + i));
  }
}

void LineBuffer::DeleteFirst(size_t n) {
  first_ += n < Count() ? n : Count();
}

void LineBuffer::ReplaceLine(size_t i, std::string_view line) {
  if (i >= Count()) return;
  if (compact_) {
    // Cutting the first line's front (what the SAMI reader does with the body tag) keeps the
    // compact form: the line before it, whose end the old start marked, is gone already.
    const std::string_view first = CompactLine(first_);
    if (i == 0 && line.data() >= first.data() &&
        line.data() + line.size() == first.data() + first.size()) {
      starts_[first_] = static_cast<uint32_t>(line.data() - base_);
      return;
    }
    Expand();
  }
  // A view into this buffer's own arena stays valid, so it needs no copy.
  bool own = false;
  for (const auto& chunk : chunks_) {
    if (line.data() >= chunk.data && line.data() < chunk.data + chunk.size) {
      own = true;
      break;
    }
  }
  if (own) {
    linesEndInCrLf_ = false;
  } else {
    line = Store(line);
  }
  lines_[first_ + i] = MakeLine(line.data(), line.size());
}

void LineBuffer::Clear() {
  for (const auto& chunk : chunks_) FreeLarge(chunk.data, chunk.size);
  chunks_.clear();
  chunkBytes_ = 0;
  chunkFree_ = nullptr;
  chunkLeft_ = 0;
  // Give the index's memory back too: a cleared buffer of a large file should not hold it.
  decltype(lines_)().swap(lines_);
  decltype(starts_)().swap(starts_);
  compact_ = false;
  base_ = nullptr;
  textEnd_ = 0;
  lastOpen_ = false;
  first_ = 0;
  hadBom_ = false;
  linesEndInCrLf_ = true;
  sink_ = nullptr;
  streamed_ = 0;
}

void LineBuffer::StreamTo(LineSink* sink, size_t batchBytes) {
  Clear();
  AddChunk(static_cast<char*>(AllocateLarge(batchBytes)), batchBytes);
  sink_ = sink;
}

void LineBuffer::EndStream(bool handOver) {
  if (sink_ == nullptr) return;
  if (handOver) FlushBatch(true, 0);
  sink_ = nullptr;
}

void LineBuffer::FlushBatch(bool last, size_t need) {
  // While streaming there is one chunk, and the staged lines fill it from its start.
  Chunk& chunk = chunks_.back();
  const size_t staged = StagedCount();
  const size_t taken =
      staged == 0
          ? 0
          : sink_->Take(*this,
                        std::string_view(chunk.data, static_cast<size_t>(chunkFree_ - chunk.data)),
                        last);
  const char* keep = taken < staged ? lines_[first_ + taken].data : chunkFree_;
  const size_t keepBytes = static_cast<size_t>(chunkFree_ - keep);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first_),
               lines_.begin() + static_cast<std::ptrdiff_t>(first_ + taken));
  // The lines left over move to the front of the block (a larger one for a line larger than
  // the block).
  const bool grow = keepBytes + need > chunk.size;
  char* to = grow ? static_cast<char*>(AllocateLarge(keepBytes + need)) : chunk.data;
  for (size_t i = first_; i < lines_.size(); ++i) {
    lines_[i].data = to + (lines_[i].data - keep);
  }
  if (grow) {
    std::memcpy(to, keep, keepBytes);
    FreeLarge(chunk.data, chunk.size);
    chunkBytes_ += keepBytes + need - chunk.size;
    chunk = {to, keepBytes + need};
  } else if (keepBytes > 0) {
    std::memmove(to, keep, keepBytes);
  }
  streamed_ += taken;
  chunkFree_ = to + keepBytes;
  chunkLeft_ = chunk.size - keepBytes;
}

size_t LineBuffer::TextSize() const {
  size_t n = 0;
  for (size_t i = first_; i < IndexSize(); ++i) {
    n += (compact_ ? CompactLine(i).size() : lines_[i].size) + 2;
  }
  return n;
}

std::string LineBuffer::Text() const {
  std::string text;
  text.reserve(TextSize());
  ForEachRange([&text](std::string_view range) { text.append(range); });
  return text;
}

namespace {

// Calls visit(position) for every byte that ends a line: each LF, and each CR that no LF
// follows. Sixteen bytes at a time, since this is the one loop that sees every input byte.
template <typename Visit>
void ForEachLineEnd(const char* data, size_t size, Visit visit) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Block i..i+15 also reads byte i+16 to tell a lone CR from CR LF.
  for (; i + 17 <= size; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, lf),
                                _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    while (mask != 0) {
      visit(i + static_cast<size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'))) visit(i);
  }
}

}  // namespace

void LineBuffer::IndexLines(const char* data, size_t size, bool anyLineEnd) {
  if (size == 0) return;
  if (!anyLineEnd) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
      const char* q = p;
      for (;;) {
        q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q)));
        if (q == nullptr) {
          q = end;
          break;
        }
        if (q + 1 < end && q[1] == '\n') break;
        ++q;
      }
      lines_.push_back(MakeLine(p, static_cast<size_t>(q - p)));
      if (q == end) return;
      p = q + 2;
    }
    return;
  }
  // Count first, so that the index is allocated once at its final size.
  size_t ends = 0;
  ForEachLineEnd(data, size, [&ends](size_t) { ++ends; });
  const bool lastOpen = data[size - 1] != '\n' && data[size - 1] != '\r';
  if (lines_.empty() && size < UINT32_MAX) {
    compact_ = true;
    base_ = data;
    textEnd_ = size;
    lastOpen_ = lastOpen;
    starts_.reserve(ends + (lastOpen ? 1 : 0));
    starts_.push_back(0);
    ForEachLineEnd(data, size, [&](size_t q) {
      if (q + 1 < size) starts_.push_back(static_cast<uint32_t>(q + 1));
    });
    return;
  }
  lines_.reserve(lines_.size() + ends + (lastOpen ? 1 : 0));
  size_t start = 0;
  ForEachLineEnd(data, size, [&](size_t q) {
    // An LF right after a CR that belongs to this line ends it at the CR.
    size_t stop = (data[q] == '\n' && q > start && data[q - 1] == '\r') ? q - 1 : q;
    lines_.push_back(MakeLine(data + start, stop - start));
    start = q + 1;
  });
  if (start < size) lines_.push_back(MakeLine(data + start, size - start));
}

void LineBuffer::Expand() {
  if (!compact_) return;
  // Dropped leading lines are left out: the first one's end may no longer be known.
  decltype(lines_) lines;
  lines.reserve(starts_.size() - first_);
  for (size_t j = first_; j < starts_.size(); ++j) {
    const std::string_view line = CompactLine(j);
    lines.push_back(MakeLine(line.data(), line.size()));
  }
  lines_ = std::move(lines);
  decltype(starts_)().swap(starts_);
  first_ = 0;
  compact_ = false;
}

void LineBuffer::SetText(std::string_view text) {
  if (text.empty()) {
    Clear();
    return;
  }
  // Copy first: the text may be a view into this buffer's own arena. With a closing CR LF
  // added where it is missing, every line of the copy is followed by one.
  const bool closed = text.size() >= 2 && text.substr(text.size() - 2) == kCrLf;
  const size_t size = text.size() + (closed ? 0 : 2);
  char* copy = static_cast<char*>(AllocateLarge(size));
  std::memcpy(copy, text.data(), text.size());
  if (!closed) std::memcpy(copy + text.size(), kCrLf.data(), 2);
  Clear();
  AddChunk(copy, size);
  chunkLeft_ = 0;
  IndexLines(copy, size, false);
}

void LineBuffer::LoadFromFile(const std::string& path, FileKinds kinds) {
  LoadedBlock block = ReadWholeFile(path, AllocateLarge, FreeLarge, kinds);
  // AdoptLoaded owns the block from here on, also when it fails.
  AdoptLoaded(block.data, block.capacity, block.length);
}

void LineBuffer::LoadFromBytes(std::string_view bytes) {
  size_t capacity = bytes.empty() ? 1 : bytes.size();
  char* data = static_cast<char*>(AllocateLarge(capacity));
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  AdoptLoaded(data, capacity, bytes.size());
}

void LineBuffer::AdoptLoaded(char* data, size_t capacity, size_t length) {
  Clear();  // after the read, so that a failed load leaves the old lines
  AddChunk(data, capacity);
  linesEndInCrLf_ = false;
  chunkLeft_ = 0;  // the file's bytes are not free space for appended lines
  const char* begin = data;
  if (std::string_view(begin, length).substr(0, 3) == kUtf8ByteOrderMark) {
    hadBom_ = true;
    begin += 3;
    length -= 3;
  }
  IndexLines(begin, length, true);
}

void LineBuffer::SaveToFile(const std::string& path, bool withByteOrderMark) const {
  SafeFileWriter file(path);
  if (withByteOrderMark) file.Write(kUtf8ByteOrderMark);
  ForEachRange([&file](std::string_view range) { file.Write(range); });
  file.Commit();
}

}  // namespace velmora
