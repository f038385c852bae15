#include "core/filesave.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/failure.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;
constexpr size_t kBufferSize = size_t{1} << 20;
constexpr int kMaxLinkHops = 40;
constexpr size_t kWriteBehind = size_t{8} << 20;
constexpr size_t kHoldInMemory = size_t{16} << 20;

// The one named temporary file that may exist at a time, for the signal handler. This is
// process state, not conversion state: a program writes one file at a time.
volatile sig_atomic_t gTempArmed = 0;
int gTempDirFd = -1;
char gTempName[16];

void RemoveTempAndDie(int sig) {
  if (gTempArmed) ::unlinkat(gTempDirFd, gTempName, 0);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Blocks the signals that remove the temporary file while its name changes hands, so the
// handler never sees half an update.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

void ArmTemp(int dirFd, const std::string& name) {
  gTempArmed = 0;
  gTempDirFd = dirFd;
  std::memcpy(gTempName, name.c_str(), name.size() + 1);
  gTempArmed = 1;
}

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

// A folder we may not list can still be written into: then it is opened as a path only.
int OpenFolder(int at, const std::string& folder, int flags = 0) {
  int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
  return fd;
}

// Splits at the last "/": the folder part ("" for none) and the name.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

bool ReadLinkAt(int dirFd, const std::string& name, std::string& target) {
  for (size_t size = 256;; size *= 2) {
    target.resize(size);
    const ssize_t n = ::readlinkat(dirFd, name.c_str(), target.data(), size);
    if (n < 0) return false;
    if (static_cast<size_t>(n) < size) {
      target.resize(static_cast<size_t>(n));
      return !target.empty();
    }
    if (size > 65536) return false;
  }
}

// In a world-writable sticky folder (like /tmp) a link owned neither by us nor by the
// folder's owner may have been planted by anyone: the kernel refuses to follow it where
// fs.protected_symlinks is on, and we refuse it everywhere.
bool MayFollowLink(int dirFd, const struct stat& link) {
  struct stat dir {};
  if (::fstat(dirFd, &dir) != 0) return false;
  const bool stickyAndOpen = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !stickyAndOpen || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Pushes the names of path onto a stack, the first name on top.
void PushNames(const std::string& path, std::vector<std::string>& names) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin && path.compare(begin, end - begin, ".") != 0)
      names.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// Opens a folder one name at a time, following links ourselves, so that the link rule
// holds for every name of the path and not only for the last one. Returns -1 on failure.
int OpenFolderPath(int at, const std::string& path, int& hops) {
  int current =
      OpenFolder(path.starts_with('/') ? AT_FDCWD : at, path.starts_with('/') ? "/" : ".");
  std::vector<std::string> names;
  PushNames(path, names);
  while (current >= 0 && !names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    struct stat st {};
    int next = -1;
    if (::fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // nothing to open
    } else if (S_ISDIR(st.st_mode)) {
      next = OpenFolder(current, name, O_NOFOLLOW);
    } else if (S_ISLNK(st.st_mode) && ++hops <= kMaxLinkHops && MayFollowLink(current, st)) {
      std::string target;
      if (ReadLinkAt(current, name, target)) {
        PushNames(target, names);
        next = target.starts_with('/') ? OpenFolder(AT_FDCWD, "/") : ::dup(current);
      }
    }
    ::close(current);
    current = next;
  }
  return current;
}

// What a replaced file carries beside its bytes and mode: its extended attributes (the access
// ACL among them) and the attribute flags that only say how it is stored and backed up.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr int kKeptFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL | FS_NOCOMP_FL;

// What the user set (user.*), who may read and write (the access ACL) and the file's SELinux
// context describe the file whatever it holds. The rest goes with the old bytes: a capability
// is a grant for a program, security.ima and security.evm are digests of the old content,
// trusted.* belongs to the program that set it, and a default ACL to folders only.
bool KeptOnNewContent(std::string_view name) {
  return (name.starts_with("user.") && name.size() > 5) || name == kAccessAcl ||
         name == "security.selinux";
}

// Reads the file's extended attributes; a file system without them has none.
void ReadAttributes(int fd, const std::string& procPath,
                    std::vector<std::pair<std::string, std::string>>& attributes) {
  const auto list = [&](char* out, size_t size) {
    return fd >= 0 ? ::flistxattr(fd, out, size) : ::llistxattr(procPath.c_str(), out, size);
  };
  const auto get = [&](const char* name, void* out, size_t size) {
    return fd >= 0 ? ::fgetxattr(fd, name, out, size)
                   : ::getxattr(procPath.c_str(), name, out, size);
  };
  std::string names;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = list(nullptr, 0);
    if (size <= 0) return;
    names.resize(static_cast<size_t>(size));
    const ssize_t got = list(names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return;
    names.clear();
  }
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (!KeptOnNewContent(name)) continue;
    std::string value;
    for (int attempt = 0; attempt < 4; ++attempt) {
      const ssize_t size = get(name.c_str(), nullptr, 0);
      if (size < 0) break;
      value.resize(static_cast<size_t>(size));
      const ssize_t got = get(name.c_str(), value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<size_t>(got));
        attributes.emplace_back(name, std::move(value));
        break;
      }
      if (errno != ERANGE) break;
    }
  }
}

// The group bits a file may have when its ACL could not be kept: what the owning group
// itself is granted, never the mask that also covered the named users and groups.
unsigned GroupBitsWithoutAcl(const std::string& acl, unsigned mode) {
  constexpr uint16_t kGroupObj = 0x04;
  constexpr uint16_t kMask = 0x10;
  unsigned group = (mode >> 3) & 7;
  unsigned mask = 7;
  for (size_t at = 4; at + 8 <= acl.size(); at += 8) {
    uint16_t tag = 0;
    uint16_t perm = 0;
    std::memcpy(&tag, acl.data() + at, 2);
    std::memcpy(&perm, acl.data() + at + 2, 2);
    if (tag == kGroupObj) group = perm & 7u;
    if (tag == kMask) mask = perm & 7u;
  }
  return (group & mask & ((mode >> 3) & 7)) << 3;
}

}  // namespace

std::string CannotCreateMessage(const std::string& path) {
  // A command line that ends before the target would otherwise name no file at all.
  if (path.empty()) return "Keine Zieldatei angegeben";
  return "Datei " + QuoteForMessage(path) + " kann nicht erstellt werden";
}

void InstallSaveSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A program started with nohup or in the background keeps ignoring what it ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
  // Past the file-size limit write() then fails with EFBIG, which is reported.
  ::signal(SIGXFSZ, SIG_IGN);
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
  for (;;) {
    if (name_.empty() || name_ == "." || name_ == "..") Fail();  // names a folder
    struct stat st {};
    if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) Fail();
      OpenTemporary();
      return;
    }
    if (S_ISDIR(st.st_mode)) Fail();
    if (S_ISREG(st.st_mode)) {
      // The rename would replace a file the user made read-only; writing into it directly
      // would not, so neither may we.
      if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) Fail();
      exists_ = true;
      ownerUid_ = st.st_uid;
      ownerGid_ = st.st_gid;
      mode_ = st.st_mode & 07777;
      KeepAttributes(st);
      OpenTemporary();
      return;
    }
    if (!S_ISLNK(st.st_mode)) {
      WriteInPlace(false);
      return;
    }
    // /dev/stdout and the other links under /proc/self/fd name open files, pipes and
    // terminals that have no path of their own: only the kernel can follow them.
    struct statfs fs {};
    if (::fstatfs(dirFd_, &fs) == 0 && fs.f_type == kProcSuperMagic) {
      WriteInPlace(true);
      return;
    }
    if (++hops > kMaxLinkHops || !MayFollowLink(dirFd_, st)) Fail();
    std::string target;
    if (!ReadLinkAt(dirFd_, name_, target)) Fail();
    SplitPath(target, folder, name_);
    if (!folder.empty()) {
      // An absolute folder starts at the root; a relative one at the link's folder.
      const int next = OpenFolderPath(dirFd_, folder, hops);
      if (next < 0) Fail();
      ::close(dirFd_);
      dirFd_ = next;
    }
  }
}

void SafeFileWriter::KeepAttributes(const struct stat& target) {
  // Read through a descriptor of the very file that was checked; a file we may not read is
  // reached through its /proc path, where the kernel still lists its attributes.
  int fd =
      ::openat(dirFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (!readable) fd = ::openat(dirFd_, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
    ReadAttributes(readable ? fd : -1, "/proc/self/fd/" + std::to_string(fd), attributes_);
    int flags = 0;
    if (readable && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) flags_ = flags & kKeptFlags;
  }
  ::close(fd);
}

void SafeFileWriter::RestoreAttributes() {
  bool hasAcl = false;
  for (const auto& [name, value] : attributes_) {
    const bool acl = name == kAccessAcl;
    hasAcl = hasAcl || acl;
    if (::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) != 0 && acl) {
      // Without its ACL the mask would become the owning group's rights.
      mode_ = (mode_ & ~070u) | GroupBitsWithoutAcl(value, mode_);
    }
  }
  // A folder's default ACL gave the temporary file an ACL the replaced file did not have.
  if (!hasAcl) ::fremovexattr(fd_, kAccessAcl);
  int flags = 0;
  if (flags_ != 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= flags_;
    ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
  }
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
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTempName();
    SignalsHeld held;
    fd_ = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   createMode);
    if (fd_ >= 0) {
      tempName_ = name;
      ArmTemp(dirFd_, tempName_);
      return;
    }
    if (errno != EEXIST) break;
  }
  Fail();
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
    RestoreAttributes();
    // After fchown, which clears the set-user-ID and set-group-ID bits, and after the ACL,
    // whose mask is the mode's group bits.
    if (::fchmod(fd_, mode_) != 0) Fail();
  }
  if (unnamed_) {
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      if (attempt == 100) Fail();
      const std::string name = RandomTempName();
      SignalsHeld held;
      if (::linkat(AT_FDCWD, fdPath.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        tempName_ = name;
        ArmTemp(dirFd_, tempName_);
        break;
      }
      if (errno != EEXIST) Fail();
    }
  }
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
    gTempArmed = 0;
    tempName_.clear();
  }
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
    gTempArmed = 0;
    tempName_.clear();
  }
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
}

}  // namespace velmora
