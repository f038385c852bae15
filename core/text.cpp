#include "core/text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/failure.h"

namespace velmora {

namespace {

constexpr size_t kChunkSize = size_t{4} << 10;
constexpr size_t kMaxChunkSize = size_t{64} << 20;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr std::string_view kCrLf = "\r\n";

std::string CannotCreate(const std::string& path) {
  return "Datei " + ToUtf8ForDisplay(path) + " kann nicht erstellt werden";
}

std::string CannotOpen(const std::string& path) {
  return "Datei " + ToUtf8ForDisplay(path) + " kann nicht geöffnet werden";
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void* LineBuffer::AllocateLarge(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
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
  other.chunks_.clear();
  other.lines_.clear();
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
  lines_.reserve(other.Count());
  for (size_t i = 0; i < other.Count(); ++i) {
    std::string_view line = Store(other.Get(i));
    lines_.push_back(MakeLine(line.data(), line.size()));
  }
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
    for (size_t i = first_; i < lines_.size(); ++i) {
      emit(lines_[i].View());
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
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first_ + i));
  }
}

void LineBuffer::DeleteFirst(size_t n) {
  first_ += n < Count() ? n : Count();
}

void LineBuffer::ReplaceLine(size_t i, std::string_view line) {
  if (i >= Count()) return;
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
  first_ = 0;
  hadBom_ = false;
  linesEndInCrLf_ = true;
}

size_t LineBuffer::TextSize() const {
  size_t n = 0;
  for (size_t i = first_; i < lines_.size(); ++i) n += lines_[i].size + 2;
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

void LineBuffer::LoadFromFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(CannotOpen(path));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Failure(CannotOpen(path));
  }
  // The block is owned here until it is handed to the buffer, so that a failure frees it.
  struct Block {
    char* data = nullptr;
    size_t size = 0;
    ~Block() {
      if (data != nullptr) FreeLarge(data, size);
    }
  } block;
  size_t size = static_cast<size_t>(st.st_size);
  try {
    block.size = size > 0 ? size : 1;
    block.data = static_cast<char*>(AllocateLarge(block.size));
  } catch (...) {
    block.data = nullptr;
    ::close(fd);
    throw;
  }
  size_t got = 0;
  for (;;) {
    if (got == block.size) {
      // The file grew while we read it: keep reading into a larger block.
      size_t bigger = block.size * 2 + 4096;
      char* grown = nullptr;
      try {
        grown = static_cast<char*>(AllocateLarge(bigger));
      } catch (...) {
        ::close(fd);
        throw;
      }
      std::memcpy(grown, block.data, got);
      FreeLarge(block.data, block.size);
      block.data = grown;
      block.size = bigger;
    }
    ssize_t n = ::read(fd, block.data + got, block.size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw Failure(CannotOpen(path));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);

  // AdoptLoaded owns the block from here on, also when it fails.
  char* data = block.data;
  block.data = nullptr;
  AdoptLoaded(data, block.size, got);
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
  if (length >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
    hadBom_ = true;
    begin += 3;
    length -= 3;
  }
  IndexLines(begin, length, true);
}

void LineBuffer::SaveToFile(const std::string& path, bool withByteOrderMark) const {
  std::string target = path;
  // Replace the file a symbolic link points to, not the link.
  char resolved[PATH_MAX];
  struct stat lst {};
  if (!path.empty() && ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
      ::realpath(path.c_str(), resolved) != nullptr) {
    target = resolved;
  }
  if (target.empty()) throw Failure(CannotCreate(path));
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw Failure(CannotCreate(path));
  // The rename below would replace a file the user made read-only; writing into it directly
  // would not, so neither may the atomic save.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw Failure(CannotCreate(path));

  std::string folder = ".";
  size_t slash = target.rfind('/');
  std::string name = target;
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : target.substr(0, slash);
    name = target.substr(slash + 1);
  }
  std::string tempPath = folder + "/." + name + ".XXXXXX";
  int fd = ::mkstemp(tempPath.data());
  if (fd < 0) throw Failure(CannotCreate(path));

  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);

  bool ok = !withByteOrderMark || WriteAll(fd, "\xEF\xBB\xBF", 3);
  // Small ranges (lines of a loaded file, each with its own CR LF) are gathered into blocks;
  // large ones, the usual case for built output, go out directly.
  std::string block;
  constexpr size_t kBlock = size_t{1} << 20;
  ForEachRange([&](std::string_view range) {
    if (!ok) return;
    if (range.size() >= kBlock / 4) {
      ok = WriteAll(fd, block.data(), block.size()) && WriteAll(fd, range.data(), range.size());
      block.clear();
      return;
    }
    if (block.capacity() == 0) block.reserve(kBlock + kBlock / 4);
    block.append(range);
    if (block.size() >= kBlock) {
      ok = WriteAll(fd, block.data(), block.size());
      block.clear();
    }
  });
  ok = ok && WriteAll(fd, block.data(), block.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tempPath.c_str(), target.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    throw Failure(CannotCreate(path));
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view s, std::string_view pattern, size_t from) {
  if (pattern.empty()) return from <= s.size() ? from : std::string_view::npos;
  if (s.size() < pattern.size() || from > s.size() - pattern.size()) {
    return std::string_view::npos;
  }
  const size_t last = s.size() - pattern.size();
  const char first = pattern[0];
  const bool letter = AsciiLower(first) != AsciiUpper(first);
  for (size_t p = from; p <= last; ++p) {
    if (letter) {
      if (AsciiLower(s[p]) != AsciiLower(first)) continue;
    } else {
      // Jump straight to the next candidate.
      const void* hit = std::memchr(s.data() + p, first, last - p + 1);
      if (hit == nullptr) return std::string_view::npos;
      p = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
    }
    if (EqualsNoCase(s.substr(p + 1, pattern.size() - 1), pattern.substr(1))) return p;
  }
  return std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string ReplaceAllText(std::string_view s, std::string_view pattern,
                           std::string_view replacement) {
  std::string result;
  size_t pos = 0;
  size_t hit = FindNoCase(s, pattern, 0);
  if (hit == std::string_view::npos) return std::string(s);
  result.reserve(s.size() + replacement.size() * 2);
  while (hit != std::string_view::npos) {
    result.append(s.substr(pos, hit - pos));
    result.append(replacement);
    pos = hit + pattern.size();
    hit = FindNoCase(s, pattern, pos);
  }
  result.append(s.substr(pos));
  return result;
}

int FindTextFrom(std::string_view s, std::string_view pattern, int from) {
  // Positions are 1-based; the match must start after `from`, i.e. at 0-based index >= from.
  size_t start = from < 0 ? 0 : static_cast<size_t>(from);
  if (start > s.size()) return 0;
  size_t hit = FindNoCase(s, pattern, start);
  return hit == std::string_view::npos ? 0 : static_cast<int>(hit + 1);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

std::string ToUtf8ForDisplay(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // Windows-1252 positions 0x80..0x9F; the five unassigned ones map to their C1 controls.
  static const uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    uint32_t cp = c < 0x80 ? c : (c < 0xA0 ? kHigh[c - 0x80] : c);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace velmora
