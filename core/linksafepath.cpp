#include "core/linksafepath.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;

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

}  // namespace

int OpenFolder(int at, const std::string& folder, int flags) {
  int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
  return fd;
}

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

// One name at a time, so that the link rule holds for every name of the path and not only
// for the last one.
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

LastName ResolveLastName(int& dirFd, std::string& name, int& hops, struct stat& found) {
  for (;;) {
    if (name.empty() || name == "." || name == "..") return LastName::Failed;  // a folder
    if (::fstatat(dirFd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? LastName::Missing : LastName::Failed;
    if (!S_ISLNK(found.st_mode)) return LastName::Found;
    // /dev/stdout and the other links under /proc/self/fd name open files, pipes and
    // terminals that have no path of their own.
    struct statfs fs {};
    if (::fstatfs(dirFd, &fs) == 0 && fs.f_type == kProcSuperMagic) return LastName::KernelLink;
    if (++hops > kMaxLinkHops || !MayFollowLink(dirFd, found)) return LastName::Failed;
    std::string target;
    if (!ReadLinkAt(dirFd, name, target)) return LastName::Failed;
    std::string folder;
    SplitPath(target, folder, name);
    if (!folder.empty()) {
      // An absolute folder starts at the root; a relative one at the link's folder.
      const int next = OpenFolderPath(dirFd, folder, hops);
      if (next < 0) return LastName::Failed;
      ::close(dirFd);
      dirFd = next;
    }
  }
}

}  // namespace velmora
