#include "core/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure.h"

namespace velmora {

namespace {

constexpr size_t kChunkSize = size_t{1} << 20;
constexpr std::string_view kCrLf = "\r\n";

std::string CannotCreate(const std::string& path) {
  return "Datei " + path + " kann nicht erstellt werden";
}

std::string CannotOpen(const std::string& path) {
  return "Datei " + path + " kann nicht geöffnet werden";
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

LineBuffer::LineBuffer(const LineBuffer& other) {
  *this = other;
}

LineBuffer& LineBuffer::operator=(const LineBuffer& other) {
  if (this == &other) return *this;
  Clear();
  hadBom_ = other.hadBom_;
  size_t bytes = other.TextSize();
  if (bytes > 0) {
    chunks_.push_back({std::unique_ptr<char[]>(new char[bytes]), bytes});
    chunkFree_ = chunks_.back().data.get();
    chunkLeft_ = bytes;
  }
  lines_.reserve(other.Count());
  for (size_t i = 0; i < other.Count(); ++i) lines_.push_back(Store(other.Get(i)));
  return *this;
}

LineBuffer& LineBuffer::operator=(LineBuffer&& other) noexcept {
  if (this == &other) return *this;
  chunks_ = std::move(other.chunks_);
  chunkFree_ = other.chunkFree_;
  chunkLeft_ = other.chunkLeft_;
  lines_ = std::move(other.lines_);
  first_ = other.first_;
  hadBom_ = other.hadBom_;
  other.Clear();
  return *this;
}

char* LineBuffer::Allocate(size_t n) {
  if (n > chunkLeft_) {
    size_t size = n > kChunkSize ? n : kChunkSize;
    chunks_.push_back({std::unique_ptr<char[]>(new char[size]), size});
    chunkFree_ = chunks_.back().data.get();
    chunkLeft_ = size;
  }
  char* p = chunkFree_;
  chunkFree_ += n;
  chunkLeft_ -= n;
  return p;
}

std::string_view LineBuffer::Store(std::string_view s) {
  if (s.empty()) return {};
  char* p = Allocate(s.size());
  std::memcpy(p, s.data(), s.size());
  return {p, s.size()};
}

void LineBuffer::AppendLine(std::string_view line) {
  lines_.push_back(Store(line));
}

void LineBuffer::AppendJoined(std::initializer_list<std::string_view> pieces) {
  size_t n = 0;
  for (auto piece : pieces) n += piece.size();
  if (n == 0) {
    lines_.emplace_back();
    return;
  }
  char* start = Allocate(n);
  char* p = start;
  for (auto piece : pieces) {
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  }
  lines_.emplace_back(start, n);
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
    if (line.data() >= chunk.data.get() && line.data() < chunk.data.get() + chunk.size) {
      own = true;
      break;
    }
  }
  lines_[first_ + i] = own ? line : Store(line);
}

void LineBuffer::Clear() {
  chunks_.clear();
  chunkFree_ = nullptr;
  chunkLeft_ = 0;
  lines_.clear();
  first_ = 0;
  hadBom_ = false;
}

size_t LineBuffer::TextSize() const {
  size_t n = 0;
  for (size_t i = first_; i < lines_.size(); ++i) n += lines_[i].size() + 2;
  return n;
}

std::string LineBuffer::Text() const {
  std::string text;
  text.reserve(TextSize());
  for (size_t i = first_; i < lines_.size(); ++i) {
    text.append(lines_[i]);
    text.append(kCrLf);
  }
  return text;
}

void LineBuffer::IndexLines(const char* data, size_t size, bool anyLineEnd) {
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    const char* q = p;
    if (anyLineEnd) {
      while (q < end && *q != '\r' && *q != '\n') ++q;
    } else {
      for (;;) {
        q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q)));
        if (q == nullptr) {
          q = end;
          break;
        }
        if (q + 1 < end && q[1] == '\n') break;
        ++q;
      }
    }
    lines_.emplace_back(p, static_cast<size_t>(q - p));
    if (q == end) return;
    if (*q == '\r' && q + 1 < end && q[1] == '\n') {
      p = q + 2;
    } else {
      p = q + 1;
    }
  }
}

void LineBuffer::SetText(std::string_view text) {
  // Copy first: the text may be a view into this buffer's own arena.
  std::unique_ptr<char[]> copy(new char[text.size() > 0 ? text.size() : 1]);
  std::memcpy(copy.get(), text.data(), text.size());
  Clear();
  if (text.empty()) return;
  const char* data = copy.get();
  chunks_.push_back({std::move(copy), text.size()});
  IndexLines(data, text.size(), false);
}

void LineBuffer::LoadFromFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(CannotOpen(path));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Failure(CannotOpen(path));
  }
  std::unique_ptr<char[]> data;
  size_t size = static_cast<size_t>(st.st_size);
  size_t capacity = size;
  data.reset(new char[capacity > 0 ? capacity : 1]);
  size_t got = 0;
  for (;;) {
    if (got == capacity) {
      // The file grew while we read it: keep reading into a larger block.
      size_t bigger = capacity * 2 + 4096;
      std::unique_ptr<char[]> grown(new char[bigger]);
      std::memcpy(grown.get(), data.get(), got);
      data = std::move(grown);
      capacity = bigger;
    }
    ssize_t n = ::read(fd, data.get() + got, capacity - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw Failure(CannotOpen(path));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);

  Clear();
  const char* begin = data.get();
  size_t length = got;
  if (length >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
    hadBom_ = true;
    begin += 3;
    length -= 3;
  }
  // Roughly one line per 20 bytes in subtitle files; saves most regrowth of the index.
  lines_.reserve(length / 20 + 16);
  IndexLines(begin, length, true);
  chunks_.push_back({std::move(data), capacity});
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

  bool ok = true;
  std::string block;
  constexpr size_t kBlock = size_t{1} << 20;
  block.reserve(kBlock + 4096);
  if (withByteOrderMark) block.append("\xEF\xBB\xBF");
  for (size_t i = first_; ok && i < lines_.size(); ++i) {
    std::string_view line = lines_[i];
    if (line.size() >= kBlock) {
      ok = WriteAll(fd, block.data(), block.size()) && WriteAll(fd, line.data(), line.size());
      block.clear();
    } else {
      block.append(line);
    }
    block.append(kCrLf);
    if (block.size() >= kBlock) {
      ok = ok && WriteAll(fd, block.data(), block.size());
      block.clear();
    }
  }
  ok = ok && WriteAll(fd, block.data(), block.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tempPath.c_str(), target.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    throw Failure(CannotCreate(path));
  }
}

std::string AsciiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string AsciiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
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
