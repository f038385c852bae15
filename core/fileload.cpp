#include "core/fileload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/failure.h"
#include "core/text.h"

namespace velmora {

namespace {

// Owns the descriptor and the block until the block is handed out, so that every failure
// path closes and frees.
class Reader {
 public:
  Reader(const std::string& path, BlockAllocate allocate, BlockRelease release, FileKinds kinds)
      : path_(path), allocate_(allocate), release_(release), kinds_(kinds) {}
  ~Reader() {
    if (fd_ >= 0) ::close(fd_);
    if (block_.data != nullptr) release_(block_.data, block_.capacity);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  LoadedBlock Read() {
    const struct stat st = Open();
    // A regular file is read into a block of exactly its size; the end is confirmed with a
    // small read on the side, so the block never has to grow just to see it. Only a file
    // that grows while it is read, or reports no size (like those under /proc), takes the
    // growing path that pipes and devices take.
    const size_t size = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    limit_ = size + kMaxStreamBytes;
    block_.data = Allocate(size > 0 ? size : kFirstStreamBlock);
    block_.capacity = size > 0 ? size : kFirstStreamBlock;
    if (size > 0) {
      size_t n;
      while (block_.length < size &&
             (n = ReadSome(block_.data + block_.length, size - block_.length)) > 0) {
        block_.length += n;
      }
      char probe[256];
      n = ReadSome(probe, sizeof probe);
      if (n == 0) return Release();
      if (block_.length + n > block_.capacity) Grow();
      std::memcpy(block_.data + block_.length, probe, n);
      block_.length += n;
    }
    for (;;) {
      if (block_.length == block_.capacity) Grow();
      const size_t n = ReadSome(block_.data + block_.length, block_.capacity - block_.length);
      if (n == 0) return Release();
      block_.length += n;
    }
  }

  LoadedBlock ReadStart(size_t maxBytes, const std::function<bool(std::string_view)>& enough) {
    Open();
    limit_ = std::max(maxBytes, size_t{1});
    block_.capacity = std::min(limit_, kFirstPiece);
    block_.data = Allocate(block_.capacity);
    while (block_.length < limit_) {
      if (block_.length == block_.capacity) Grow();
      const size_t n = ReadSome(block_.data + block_.length, block_.capacity - block_.length);
      if (n == 0) break;
      block_.length += n;
      if (enough(std::string_view(block_.data, block_.length))) break;
    }
    return Release();
  }

 private:
  static constexpr size_t kFirstStreamBlock = size_t{64} << 10;
  static constexpr size_t kFirstPiece = size_t{16} << 10;

  struct stat Open() {
    fd_ = OpenForReading(path_, kinds_);
    if (fd_ < 0) Fail();
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) Fail();
    return st;
  }

  [[noreturn]] void Fail() const { throw Failure(CannotOpenMessage(path_)); }

  // An allocator that returns nothing (malloc under a ulimit) is out of memory, not a file
  // that cannot be read: reading into nothing would crash or fail as a bad address.
  char* Allocate(size_t bytes) {
    char* p = static_cast<char*>(allocate_(bytes));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  // Reads once into the place given; 0 at the end of the file.
  size_t ReadSome(char* to, size_t room) {
    for (;;) {
      const ssize_t n = ::read(fd_, to, room);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) Fail();
    }
  }

  void Grow() {
    if (block_.capacity >= limit_) Fail();
    const size_t bigger = std::min(block_.capacity * 2, limit_);
    char* grown = Allocate(bigger);
    std::memcpy(grown, block_.data, block_.length);
    release_(block_.data, block_.capacity);
    block_.data = grown;
    block_.capacity = bigger;
  }

  LoadedBlock Release() {
    LoadedBlock out = block_;
    block_ = {};
    return out;
  }

  const std::string& path_;
  BlockAllocate allocate_;
  BlockRelease release_;
  FileKinds kinds_;
  int fd_ = -1;
  size_t limit_ = 0;
  LoadedBlock block_;
};

}  // namespace

int OpenForReading(const std::string& path, FileKinds kinds) {
  if (kinds == FileKinds::Any) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))) return fd;
  ::close(fd);
  errno = EINVAL;
  return -1;
}

std::string CannotOpenMessage(const std::string& path) {
  return "Datei " + QuoteForMessage(path) + " kann nicht geöffnet werden";
}

LoadedBlock ReadWholeFile(const std::string& path, BlockAllocate allocate, BlockRelease release,
                          FileKinds kinds) {
  return Reader(path, allocate, release, kinds).Read();
}

PathKind KindAt(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool NameTaken(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

LoadedBlock ReadFileStart(const std::string& path, size_t maxBytes, BlockAllocate allocate,
                          BlockRelease release, const std::function<bool(std::string_view)>& enough,
                          FileKinds kinds) {
  return Reader(path, allocate, release, kinds).ReadStart(maxBytes, enough);
}

}  // namespace velmora
