#include "core/keptattributes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmora {

namespace {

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

void KeptAttributes::ReadFrom(int dirFd, const std::string& name, const struct stat& target) {
  // Read through a descriptor of the very file that was checked; a file we may not read is
  // reached through its /proc path, where the kernel still lists its attributes.
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (!readable) fd = ::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
    ReadAttributes(readable ? fd : -1, "/proc/self/fd/" + std::to_string(fd), attributes_);
    int flags = 0;
    if (readable && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) flags_ = flags & kKeptFlags;
  }
  ::close(fd);
}

void KeptAttributes::RestoreOn(int fd, unsigned& mode) const {
  bool hasAcl = false;
  for (const auto& [name, value] : attributes_) {
    const bool acl = name == kAccessAcl;
    hasAcl = hasAcl || acl;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && acl) {
      // Without its ACL the mask would become the owning group's rights.
      mode = (mode & ~070u) | GroupBitsWithoutAcl(value, mode);
    }
  }
  // A folder's default ACL gave the temporary file an ACL the replaced file did not have.
  if (!hasAcl) ::fremovexattr(fd, kAccessAcl);
  int flags = 0;
  if (flags_ != 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= flags_;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
}

}  // namespace velmora
