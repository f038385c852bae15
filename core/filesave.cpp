#include "core/filesave.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

#include "core/failure.h"
#include "core/linksafepath.h"
#include "core/tempfileregistry.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
constexpr size_t kWriteBehind = size_t{8} << 20;
constexpr size_t kHoldInMemory = size_t{16} << 20;

// Short on purpose: the target's name may already use the whole 255 bytes a name can have.
std::string RandomTempName() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const unsigned long seed = static_cast<unsigned long>(::getpid()) ^
                               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&random));
    for (size_t i = 0; i < sizeof random; ++i) random[i] ^= static_cast<unsigned char>(seed >> i);
  }
  std::string name = ".tl";
  for (unsigned char r : random) name.push_back(kChars[r % (sizeof kChars - 1)]);
  return name;
}

// Makes a file under a fresh temporary name in the folder with make(name), which returns false
// with errno set where it cannot, and tries another name while one was taken. The name is
// known to the signal handlers before it exists: a signal handled on another thread of a batch
// in between must find it, and a name of this form that is there already is one of ours too.
// Sets slot to the registration and gives the name; empty when no file was made.
std::string MakeUnderTempName(int dirFd, int& slot,
                              const std::function<bool(const std::string&)>& make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = RandomTempName();
    SignalsHeld held;
    slot = RegisterTempFile(dirFd, name);
    if (make(name)) return name;
    const int error = errno;
    ForgetTempFile(slot);
    slot = -1;
    if (error != EEXIST) break;
  }
  return {};
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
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

std::string CannotCreateMessage(const std::string& path) {
  // A command line that ends before the target would otherwise name no file at all.
  if (path.empty()) return "Keine Zieldatei angegeben";
  return "Datei " + QuoteForMessage(path) + " kann nicht erstellt werden";
}

std::string ExistsMessage(const std::string& path) {
  return "Datei " + QuoteForMessage(path) + " existiert bereits";
}

SafeFileWriter::SafeFileWriter(const std::string& path, bool unnamedTemporary)
    : path_(path), tryUnnamed_(unnamedTemporary) {
  try {
    ResolveAndOpen();
  } catch (...) {
    Abandon();
    throw;
  }
}

SafeFileWriter::~SafeFileWriter() {
  Abandon();
}

void SafeFileWriter::Fail() {
  throw Failure(CannotCreateMessage(path_));
}

void SafeFileWriter::ResolveAndOpen() {
  if (path_.empty()) Fail();
  std::string folder;
  SplitPath(path_, folder, name_);
  int hops = 0;
  dirFd_ = OpenFolderPath(AT_FDCWD, folder.empty() ? "." : folder, hops);
  if (dirFd_ < 0) Fail();
  struct stat st {};
  switch (ResolveLastName(dirFd_, name_, hops, st)) {
    case LastName::Failed:
      Fail();
    case LastName::Missing:
      OpenTemporary();
      return;
    case LastName::KernelLink:
      WriteInPlace(true);
      return;
    case LastName::Found:
      break;
  }
  if (S_ISDIR(st.st_mode)) Fail();
  if (!S_ISREG(st.st_mode)) {
    WriteInPlace(false);
    return;
  }
  // The rename would replace a file the user made read-only; writing into it directly
  // would not, so neither may we.
  if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) Fail();
  exists_ = true;
  ownerUid_ = st.st_uid;
  ownerGid_ = st.st_gid;
  mode_ = st.st_mode & 07777;
  kept_.ReadFrom(dirFd_, name_, st);
  OpenTemporary();
}

void SafeFileWriter::WriteInPlace(bool followLink) {
  // Opened only once everything is written: a FIFO's reader or a terminal then sees the
  // output whole or not at all, as a regular file's reader does.
  direct_ = true;
  followLink_ = followLink;
}

void SafeFileWriter::OpenTemporary() {
  // A new file is created as any program creates one (mode 0666), so the kernel applies the
  // folder's default ACL or else the umask; a replacement stays private until it has the
  // replaced file's rights.
  const mode_t createMode = exists_ ? 0600 : 0666;
  // Naming the unnamed file later goes through /proc/self/fd.
  if (tryUnnamed_ && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    if (fd_ >= 0) {
      unnamed_ = true;
      return;
    }
  }
  tempName_ = MakeUnderTempName(dirFd_, tempSlot_, [&](const std::string& name) {
    fd_ = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   createMode);
    return fd_ >= 0;
  });
  if (tempName_.empty()) Fail();
}

void SafeFileWriter::Write(std::string_view bytes) {
  if (direct_) {
    // Held back until the end, in memory while it is small; a large output waits in an
    // unnamed file instead, so that a pipe target does not cost the output's size in memory.
    if (!spillTried_ && buffer_.size() + bytes.size() > kHoldInMemory) OpenSpill();
    if (spillFd_ < 0) {
      HoldInMemory(bytes);
    } else if (WriteAll(spillFd_, bytes.data(), bytes.size())) {
      spilled_ += bytes.size();
    } else {
      SpillFailed(bytes, errno);
    }
    return;
  }
  if (bytes.size() >= kBufferSize / 4) {
    Flush();
    if (!WriteAll(fd_, bytes.data(), bytes.size())) Fail();
    Written(bytes.size());
    return;
  }
  if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize - kBufferSize / 4) Flush();
}

void SafeFileWriter::Flush() {
  if (buffer_.empty()) return;
  const bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
  const size_t n = buffer_.size();
  buffer_.clear();
  if (!ok) Fail();
  Written(n);
}

void SafeFileWriter::Written(size_t bytes) {
  written_ += bytes;
  // The disk starts on what is written while the rest is being converted, so that the flush
  // before the rename has little left to wait for.
  if (!direct_ && written_ - started_ >= kWriteBehind) {
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written_;
  }
}

void SafeFileWriter::Commit() {
  if (neverReplace_ && (exists_ || direct_)) throw Failure(ExistsMessage(path_));
  if (direct_) {
    // Appending, like a shell's ">>": through /dev/stdout into a file the shell opened, the
    // output goes after what is there instead of truncating it under the shell.
    int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
    if (!followLink_) flags |= O_NOFOLLOW;
    // Without a reader a FIFO refuses a non-blocking open (ENXIO) instead of waiting; once
    // open, the writes may wait for the reader as any pipe's do.
    if (neverWait_) flags |= O_NONBLOCK;
    fd_ = ::openat(dirFd_, name_.c_str(), flags);
    if (fd_ < 0) Fail();
    if (neverWait_ && ::fcntl(fd_, F_SETFL, O_APPEND) != 0) Fail();
    if (spillFd_ >= 0) {
      Flush();
      CopySpill();
    }
    Flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail();
    return;
  }
  Flush();
  // A file system that cannot flush at all (some FUSE ones) says so; it is no write error.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) Fail();
  // Root keeps the replaced file's owner and group; anyone else keeps what the system allows
  // (the group, when they belong to it).
  if (exists_) {
    if (::fchown(fd_, ownerUid_, ownerGid_) != 0 && errno == EPERM) {
      [[maybe_unused]] int ignored = ::fchown(fd_, static_cast<uid_t>(-1), ownerGid_);
    }
    kept_.RestoreOn(fd_, mode_);
    // After fchown, which clears the set-user-ID and set-group-ID bits, and after the ACL,
    // whose mask is the mode's group bits.
    if (::fchmod(fd_, mode_) != 0) Fail();
  }
  if (neverReplace_) {
    CommitWithoutReplacing();
    return;
  }
  if (unnamed_) NameTemporary();
  const int fd = fd_;
  fd_ = -1;
  // Some file systems report a failed write only here.
  if (::close(fd) != 0) Fail();
  {
    SignalsHeld held;
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) {
      // A file mounted over the target (a bind mount) cannot be replaced; writing into it
      // instead would give up the all-or-nothing save, so the save is refused, with why.
      if (errno == EBUSY) {
        throw Failure(CannotCreateMessage(path_) +
                      ": sie ist ein Einhängepunkt und kann nicht ersetzt werden");
      }
      Fail();
    }
    ForgetTempFile(tempSlot_);
    tempSlot_ = -1;
    tempName_.clear();
  }
  (void)FlushFolder(dirFd_, name_);
}

void SafeFileWriter::NameTemporary() {
  const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_);
  tempName_ = MakeUnderTempName(dirFd_, tempSlot_, [&](const std::string& name) {
    return ::linkat(AT_FDCWD, fdPath.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
  if (tempName_.empty()) Fail();
}

void SafeFileWriter::CommitWithoutReplacing() {
  // Whatever took the name meanwhile wins: the file gets it only while it is free, in one step
  // (a link fails where the name exists, a rename told not to replace does too).
  auto closeFile = [this] {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  };
  int error = 0;
  if (unnamed_) {
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, fdPath.c_str(), dirFd_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      error = errno;
    } else if (!closeFile()) {
      // Some file systems report a failed write only here: such a file must not keep the name.
      ::unlinkat(dirFd_, name_.c_str(), 0);
      Fail();
    }
  } else {
    if (!closeFile()) Fail();
    SignalsHeld held;
    // A file system that cannot rename so (EINVAL): a second name, and the temporary one goes.
    const bool renamed =
        ::renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) == 0;
    if (!renamed &&
        (errno != EINVAL || ::linkat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), 0) != 0)) {
      error = errno;
    } else {
      if (!renamed) ::unlinkat(dirFd_, tempName_.c_str(), 0);
      tempName_.clear();
    }
    if (tempName_.empty()) {
      ForgetTempFile(tempSlot_);
      tempSlot_ = -1;
    }
  }
  if (error == EEXIST) throw Failure(ExistsMessage(path_));
  if (error != 0) Fail();
  (void)FlushFolder(dirFd_, name_);
}

FolderFlush FlushFolder(int dirFd, const std::string& name) {
  // The new name itself must reach the disk too. Not every file system can sync a folder;
  // the file is in place either way.
  if (::fsync(dirFd) == 0) return FolderFlush::Folder;
  if (errno != EBADF) return FolderFlush::Nothing;
  // A folder we may not read is open as a path only, which cannot be flushed: its whole file
  // system is, through the file just put there.
  for (int access : {O_RDONLY, O_WRONLY}) {
    const int fd =
        ::openat(dirFd, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    if (flushed) return FolderFlush::FileSystem;
  }
  ::sync();
  return FolderFlush::AllFileSystems;
}

void SafeFileWriter::OpenSpill() {
  spillTried_ = true;
  const char* tmp = std::getenv("TMPDIR");
  spillFolder_ = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  // Without such a folder the output stays in memory, as small outputs always do.
  spillFd_ = ::open(spillFolder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spillFd_ < 0) {
    spillError_ = errno;
    return;
  }
  if (!WriteAll(spillFd_, buffer_.data(), buffer_.size())) {
    spillError_ = errno;
    ::close(spillFd_);
    spillFd_ = -1;
    return;
  }
  spilled_ = buffer_.size();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

std::string SafeFileWriter::SpillFolderFullMessage() const {
  const bool full = spillError_ == ENOSPC || spillError_ == EDQUOT || spillError_ == EFBIG;
  return CannotCreateMessage(path_) + ": der Ordner " + QuoteForMessage(spillFolder_) +
         " für Zwischendateien " + (full ? "ist voll" : "ist nicht beschreibbar") +
         " und der Arbeitsspeicher reicht nicht";
}

void SafeFileWriter::HoldInMemory(std::string_view bytes) {
  const size_t needed = buffer_.size() + bytes.size();
  if (needed > buffer_.capacity() && needed > kHoldInMemory) {
    // Grown as a string grows, but asked first: an output the memory cannot hold fails here,
    // naming why it is in memory at all, instead of the program being killed halfway.
    const size_t grown = std::max(needed, 2 * buffer_.capacity());
    if (grown > availableMemory_()) throw Failure(SpillFolderFullMessage());
    buffer_.reserve(grown);
  }
  buffer_.append(bytes);
}

void SafeFileWriter::SpillFailed(std::string_view bytes, int error) {
  // The temporary folder filled up halfway: what waits there comes back into memory and the
  // output goes on there, as when the folder was full from the start.
  spillError_ = error;
  const int fd = spillFd_;
  spillFd_ = -1;
  try {
    if (spilled_ + bytes.size() > availableMemory_()) throw Failure(SpillFolderFullMessage());
    buffer_.resize(spilled_);
    for (size_t at = 0; at < spilled_;) {
      const ssize_t n = ::pread(fd, buffer_.data() + at, spilled_ - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail();
      at += static_cast<size_t>(n);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  spilled_ = 0;
  HoldInMemory(bytes);
}

void SafeFileWriter::CopySpill() {
  if (::lseek(spillFd_, 0, SEEK_SET) != 0) Fail();
  std::string chunk(kBufferSize, '\0');
  for (;;) {
    const ssize_t n = ::read(spillFd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail();
    if (n == 0) return;
    if (!WriteAll(fd_, chunk.data(), static_cast<size_t>(n))) Fail();
  }
}

void SafeFileWriter::Abandon() {
  if (spillFd_ >= 0) ::close(spillFd_);
  spillFd_ = -1;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) {
    SignalsHeld held;
    ::unlinkat(dirFd_, tempName_.c_str(), 0);
    ForgetTempFile(tempSlot_);
    tempSlot_ = -1;
    tempName_.clear();
  }
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
}

}  // namespace velmora
