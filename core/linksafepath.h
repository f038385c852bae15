#pragma once

#include <sys/stat.h>

#include <string>

namespace velmora {

// Resolving a path to save to without trusting its links: every name is looked up relative to
// an opened folder and every link is followed by us, so that nobody can swap a link under us
// between the check and the open.

// How many links one path may pass through, as the kernel's own limit.
inline constexpr int kMaxLinkHops = 40;

// Opens a folder for the *at() calls; a folder we may not list can still be written into, so
// it is then opened as a path only. Returns -1 on failure.
int OpenFolder(int at, const std::string& folder, int flags = 0);

// Splits at the last "/": the folder part ("" for none) and the name.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// The text of the link name in dirFd; false for none, an empty one or one beyond 64 KiB.
bool ReadLinkAt(int dirFd, const std::string& name, std::string& target);

// Whether the link described by link, in the folder dirFd, may be followed.
bool MayFollowLink(int dirFd, const struct stat& link);

// Opens the folder path (relative to the folder at, absolute from the root) one name at a
// time, following its links ourselves and counting them in hops. Returns -1 on failure.
int OpenFolderPath(int at, const std::string& path, int& hops);

// What the last name of a path turned out to be, once its links were followed.
enum class LastName {
  Missing,     // nothing there (ENOENT): a new file
  Found,       // something that is no link; found tells what
  KernelLink,  // a /proc/self/fd link (/dev/stdout): only the kernel can follow it
  Failed,      // unusable: a folder name, a refused or broken link, a lookup error
};

// Follows links in the last name: on return dirFd (which it may replace, closing the old one)
// and name say where the target is, and found describes it unless it is Missing.
LastName ResolveLastName(int& dirFd, std::string& name, int& hops, struct stat& found);

}  // namespace velmora
