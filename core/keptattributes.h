#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora {

// What a replaced file carries beside its bytes, owner and mode and keeps on its new content:
// its extended attributes (the access ACL among them) and the attribute flags that only say
// how it is stored and backed up (no-dump, no-atime, compression).
class KeptAttributes {
 public:
  // Reads them from name in dirFd, provided it is still the file target describes.
  void ReadFrom(int dirFd, const std::string& name, const struct stat& target);
  // Puts them on the new content fd. Where its ACL cannot be kept, mode's group bits narrow
  // to what the owning group itself was granted.
  void RestoreOn(int fd, unsigned& mode) const;

 private:
  std::vector<std::pair<std::string, std::string>> attributes_;
  int flags_ = 0;
};

}  // namespace velmora
