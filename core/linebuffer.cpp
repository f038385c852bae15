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
#include "core/text.h"

namespace velmora {

namespace {

constexpr size_t kChunkSize = size_t{4} << 10;
constexpr size_t kMaxChunkSize = size_t{64} << 20;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr std::string_view kCrLf = "\r\n";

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

size_t CountClosedLines(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  size_t ends = 0;
  ForEachLineEnd(bytes.data(), bytes.size(), [&ends](size_t) { ++ends; });
  return ends;
}

namespace linebuffer_parts {

void* AllocateLarge(size_t bytes) {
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

void FreeLarge(void* p, size_t bytes) {
  if (bytes < kHugePage) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

Line Line::Of(std::string_view s) {
  if (s.size() > UINT32_MAX) throw std::bad_alloc();
  return {s.data(), static_cast<uint32_t>(s.size())};
}

// The arena.

void Arena::Adopt(char* data, size_t size, size_t used) {
  Block block(data, Release{size});
  blocks_.push_back(std::move(block));
  free_->blockBytes += size;
  free_->at = data + used;
  free_->left = size - used;
}

char* Arena::TakeFromNewBlock(size_t n) {
  size_t size = std::clamp(free_->blockBytes, kChunkSize, kMaxChunkSize);
  if (n > size) size = n;
  Adopt(static_cast<char*>(AllocateLarge(size)), size, 0);
  return TakeUnchecked(n);
}

bool Arena::Owns(const char* p) const {
  for (const Block& block : blocks_) {
    if (p >= block.get() && p < block.get() + block.get_deleter().size) return true;
  }
  return false;
}

void Arena::Clear() {
  blocks_.clear();
  *free_ = {};
}

std::string_view Arena::OnlyBlockInUse() const {
  const char* start = blocks_.back().get();
  return {start, static_cast<size_t>(free_->at - start)};
}

Arena::Moved Arena::KeepTail(const char* keep, size_t need) {
  Block& block = blocks_.back();
  const size_t size = block.get_deleter().size;
  const size_t keepBytes = static_cast<size_t>(free_->at - keep);
  Moved moved{block.get(), nullptr};
  if (keepBytes + need > size) {
    moved.to = static_cast<char*>(AllocateLarge(keepBytes + need));
    std::memcpy(moved.to, keep, keepBytes);
    free_->blockBytes += keepBytes + need - size;
    moved.retired = std::exchange(block, Block(moved.to, Release{keepBytes + need}));
  } else if (keepBytes > 0) {
    std::memmove(moved.to, keep, keepBytes);
  }
  free_->at = moved.to + keepBytes;
  free_->left = block.get_deleter().size - keepBytes;
  return moved;
}

// The index.

void LineIndex::Erase(size_t i) {
  Expand();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*first_ + i));
}

void LineIndex::Set(size_t i, std::string_view line, bool followedByCrLf) {
  Expand();
  lines_[*first_ + i] = Line::Of(line);
  if (!followedByCrLf) *notCrLfImage_ = true;
}

bool LineIndex::CutFrontInPlace(size_t i, std::string_view tail) {
  const std::string_view line = Get(i);
  if (tail.data() < line.data() || tail.data() + tail.size() != line.data() + line.size()) {
    return false;
  }
  if (!compact_->on) {
    // The same CR LF follows the tail as the line.
    lines_[*first_ + i] = Line::Of(tail);
    return true;
  }
  // The start of any other line also marks where the line before it ends.
  if (i != 0) return false;
  starts_[*first_] = static_cast<uint32_t>(tail.data() - compact_->base);
  return true;
}

void LineIndex::Expand() {
  if (!compact_->on) return;
  // Dropped leading lines are left out: the first one's end may no longer be known.
  decltype(lines_) lines;
  lines.reserve(Size());
  for (size_t j = *first_; j < starts_.size(); ++j) lines.push_back(Line::Of(CompactLine(j)));
  lines_ = std::move(lines);
  decltype(starts_)().swap(starts_);
  *first_ = 0;
  *compact_ = {};
}

void LineIndex::Clear() {
  // Give the memory back too: a cleared buffer of a large file should not hold it.
  decltype(lines_)().swap(lines_);
  decltype(starts_)().swap(starts_);
  *first_ = 0;
  *compact_ = {};
  *notCrLfImage_ = false;
}

void LineIndex::BuildAtCrLf(const char* data, size_t size) {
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
    lines_.push_back(Line::Of({p, static_cast<size_t>(q - p)}));
    if (q == end) return;
    p = q + 2;
  }
}

void LineIndex::BuildAtAnyLineEnd(const char* data, size_t size) {
  *notCrLfImage_ = true;
  if (size == 0) return;
  // Count first, so that the index is allocated once at its final size.
  size_t ends = 0;
  ForEachLineEnd(data, size, [&ends](size_t) { ++ends; });
  const bool lastOpen = data[size - 1] != '\n' && data[size - 1] != '\r';
  if (size < UINT32_MAX) {
    *compact_ = {true, data, size, lastOpen};
    starts_.reserve(ends + (lastOpen ? 1 : 0));
    starts_.push_back(0);
    ForEachLineEnd(data, size, [&](size_t q) {
      if (q + 1 < size) starts_.push_back(static_cast<uint32_t>(q + 1));
    });
    return;
  }
  lines_.reserve(ends + (lastOpen ? 1 : 0));
  size_t start = 0;
  ForEachLineEnd(data, size, [&](size_t q) {
    // An LF right after a CR that belongs to this line ends it at the CR.
    size_t stop = (data[q] == '\n' && q > start && data[q - 1] == '\r') ? q - 1 : q;
    lines_.push_back(Line::Of({data + start, stop - start}));
    start = q + 1;
  });
  if (start < size) lines_.push_back(Line::Of({data + start, size - start}));
}

template <typename Emit>
void LineIndex::ForEachRange(Emit emit) const {
  if (!LinesEndInCrLf()) {
    for (size_t i = 0; i < Size(); ++i) {
      emit(Get(i));
      emit(kCrLf);
    }
    return;
  }
  // Neighbouring lines usually lie back to back with their CR LF: one range for the lot.
  size_t i = *first_;
  while (i < lines_.size()) {
    const char* start = lines_[i].data;
    const char* end = start + lines_[i].size + 2;
    for (++i; i < lines_.size() && lines_[i].data == end; ++i) end += lines_[i].size + 2;
    emit(std::string_view(start, static_cast<size_t>(end - start)));
  }
}

size_t LineIndex::TextSize() const {
  size_t n = 0;
  for (size_t i = 0; i < Size(); ++i) n += Get(i).size() + 2;
  return n;
}

void LineIndex::ForgetFront(size_t n) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*first_),
               lines_.begin() + static_cast<std::ptrdiff_t>(*first_ + n));
}

void LineIndex::Rebase(const char* keep, const char* to) {
  for (size_t i = *first_; i < lines_.size(); ++i) lines_[i].data = to + (lines_[i].data - keep);
}

}  // namespace linebuffer_parts

using linebuffer_parts::AllocateLarge;
using linebuffer_parts::FreeLarge;
using linebuffer_parts::Line;

LineBuffer::LineBuffer(const LineBuffer& other) : hadBom_(other.hadBom_) {
  const size_t bytes = other.TextSize();
  if (bytes > 0) arena_.Adopt(static_cast<char*>(AllocateLarge(bytes)), bytes, 0);
  index_.Reserve(other.index_.Size());
  for (size_t i = 0; i < other.index_.Size(); ++i) {
    index_.Push(Line::Of(Store(other.index_.Get(i))));
  }
  // It only knows how many lines went before.
  stream_->streamed = other.stream_->streamed;
}

LineBuffer& LineBuffer::operator=(const LineBuffer& other) {
  if (this != &other) {
    Clear();  // first, so that the old and the new lines are not held at once
    *this = LineBuffer(other);
  }
  return *this;
}

char* LineBuffer::Allocate(size_t n) {
  if (index_.IsCompact()) index_.Expand();
  if (n > arena_.Left() && stream_->sink != nullptr) FlushBatch(false, n);
  return n > arena_.Left() ? arena_.TakeFromNewBlock(n) : arena_.TakeUnchecked(n);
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

void LineBuffer::AppendLineSlow(std::string_view line) {
  if (line.size() > UINT32_MAX) throw std::bad_alloc();
  index_.Push(Line::Of(Store(line)));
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
  index_.Push(Line::Of({start, n}));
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
  i -= stream_->streamed;
  if (i >= index_.Size()) return;
  if (i == 0) {
    index_.DropFront(1);
  } else {
    index_.Erase(i);
  }
}

void LineBuffer::ReplaceLine(size_t i, std::string_view line) {
  i -= stream_->streamed;
  if (i >= index_.Size()) return;
  if (index_.CutFrontInPlace(i, line)) return;
  // Any other view into this buffer's own arena stays valid too, so it needs no copy.
  if (arena_.Owns(line.data())) {
    index_.Set(i, line, false);
  } else {
    index_.Set(i, Store(line), true);
  }
}

void LineBuffer::Clear() {
  arena_.Clear();
  index_.Clear();
  *stream_ = {};
  *hadBom_ = false;
}

void LineBuffer::StreamTo(LineSink* sink, size_t batchBytes) {
  Clear();
  arena_.Adopt(static_cast<char*>(AllocateLarge(batchBytes)), batchBytes, 0);
  stream_->sink = sink;
}

void LineBuffer::EndStream(bool handOver) {
  if (stream_->sink == nullptr) return;
  if (handOver) FlushBatch(true, 0);
  stream_->sink = nullptr;
}

void LineBuffer::FlushBatch(bool last, size_t need) {
  const size_t staged = StagedCount();
  const std::string_view bytes = arena_.OnlyBlockInUse();
  const size_t taken = staged == 0 ? 0 : stream_->sink->Take(*this, bytes, last);
  const char* keep = taken < staged ? index_.Start(taken) : bytes.data() + bytes.size();
  index_.ForgetFront(taken);
  // The lines left over move to the front of the block (a larger one for a line larger than
  // the block); the old block goes only after the index points into the new one.
  linebuffer_parts::Arena::Moved moved = arena_.KeepTail(keep, need);
  index_.Rebase(keep, moved.to);
  stream_->streamed += taken;
}

std::string LineBuffer::Text() const {
  std::string text;
  text.reserve(TextSize());
  index_.ForEachRange([&text](std::string_view range) { text.append(range); });
  return text;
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
  arena_.Adopt(copy, size, size);
  index_.BuildAtCrLf(copy, size);
}

void LineBuffer::LoadFromFile(const std::string& path, FileKinds kinds) {
  LoadedBlock block = ReadWholeFile(path, AllocateLarge, FreeLarge, kinds);
  // AdoptLoaded owns the block from here on, also when it fails.
  AdoptLoaded(block.data, block.capacity, block.length);
}

void LineBuffer::LoadFirstLines(const std::string& path, size_t maxLines, size_t maxBytes,
                                FileKinds kinds) {
  LoadedBlock block = ReadFileStart(
      path, maxBytes, AllocateLarge, FreeLarge,
      [maxLines, counted = size_t{0}, closed = size_t{0}](std::string_view bytes) mutable {
        // A CR at the end is looked at again with what follows.
        closed += CountClosedLines(bytes.substr(counted));
        counted = bytes.size() - (bytes.back() == '\r' ? 1 : 0);
        return closed >= maxLines;
      },
      kinds);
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
  // The file's bytes are not free room for appended lines.
  arena_.Adopt(data, capacity, capacity);
  const char* begin = data;
  if (std::string_view(begin, length).substr(0, 3) == kUtf8ByteOrderMark) {
    *hadBom_ = true;
    begin += 3;
    length -= 3;
  }
  index_.BuildAtAnyLineEnd(begin, length);
}

std::string_view LineBuffer::LoadedBytes() const {
  size_t size = 0;
  const char* text = index_.LoadedText(size);
  if (text == nullptr) return {};
  // The mark was taken off the front of the same block.
  return *hadBom_
             ? std::string_view(text - kUtf8ByteOrderMark.size(), size + kUtf8ByteOrderMark.size())
             : std::string_view(text, size);
}

void LineBuffer::SaveToFile(const std::string& path, bool withByteOrderMark,
                            bool neverWaitForReader) const {
  SafeFileWriter file(path);
  if (neverWaitForReader) file.NeverWaitForReader();
  if (withByteOrderMark) file.Write(kUtf8ByteOrderMark);
  index_.ForEachRange([&file](std::string_view range) { file.Write(range); });
  file.Commit();
}

}  // namespace velmora
