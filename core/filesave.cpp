#include "core/filesave.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/failure.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;
constexpr size_t kBufferSize = size_t{1} << 20;
constexpr int kMaxLinkHops = 40;
constexpr size_t kWriteBehind = size_t{8} << 20;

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
int OpenFolder(int at, const std::string& folder) {
  int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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

}  // namespace

std::string CannotCreateMessage(const std::string& path) {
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
  dirFd_ = OpenFolder(AT_FDCWD, folder.empty() ? "." : folder);
  if (dirFd_ < 0) Fail();
  for (int hops = 0;; ++hops) {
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
    struct stat dir {};
    if (hops >= kMaxLinkHops || ::fstat(dirFd_, &dir) != 0) Fail();
    const bool stickyAndOpen = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (stickyAndOpen && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid) Fail();
    std::string target;
    if (!ReadLinkAt(dirFd_, name_, target)) Fail();
    SplitPath(target, folder, name_);
    if (!folder.empty()) {
      // An absolute folder ignores dirFd_; a relative one starts at the link's folder.
      const int next = OpenFolder(dirFd_, folder);
      if (next < 0) Fail();
      ::close(dirFd_);
      dirFd_ = next;
    }
  }
}

void SafeFileWriter::WriteInPlace(bool followLink) {
  // Opened only once everything is written: a FIFO's reader or a terminal then sees the
  // output whole or not at all, as a regular file's reader does.
  direct_ = true;
  followLink_ = followLink;
}

void SafeFileWriter::OpenTemporary() {
  if (!exists_) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  // Naming the unnamed file later goes through /proc/self/fd.
  if (tryUnnamed_ && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      unnamed_ = true;
      return;
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTempName();
    SignalsHeld held;
    fd_ =
        ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    buffer_.append(bytes);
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
    fd_ = ::openat(dirFd_, name_.c_str(), flags);
    if (fd_ < 0) Fail();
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
  if (exists_ && ::fchown(fd_, ownerUid_, ownerGid_) != 0 && errno == EPERM) {
    [[maybe_unused]] int ignored = ::fchown(fd_, static_cast<uid_t>(-1), ownerGid_);
  }
  // After fchown, which clears the set-user-ID and set-group-ID bits.
  if (::fchmod(fd_, mode_) != 0) Fail();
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
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) Fail();
    gTempArmed = 0;
    tempName_.clear();
  }
  // The new name itself must reach the disk too. Not every file system can sync a folder;
  // the file is in place either way.
  ::fsync(dirFd_);
}

void SafeFileWriter::Abandon() {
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
