#include "core/memory.h"

#include <cstdint>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace velmora {

namespace {

// "MemAvailable:   123456 kB" from /proc/meminfo.
size_t SystemAvailable(const std::string& path) {
  std::ifstream meminfo(path);
  std::string key;
  size_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes > SIZE_MAX / 1024 ? SIZE_MAX : kilobytes * 1024;
  }
  return SIZE_MAX;
}

bool ReadNumber(const std::string& path, size_t& value) {
  std::ifstream file(path);
  return static_cast<bool>(file >> value);
}

// The names one cgroup version gives its figures.
struct GroupFiles {
  const char* limit;
  const char* usage;
  // The file cache on the kernel's reclaim lists, which it gives back before it ends a
  // program: both the inactive and the active part (a file read twice is active).
  const char* cacheKeys[2];
};
constexpr GroupFiles kVersion2 = {"memory.max", "memory.current", {"inactive_file", "active_file"}};
constexpr GroupFiles kVersion1 = {
    "memory.limit_in_bytes", "memory.usage_in_bytes", {"total_inactive_file", "total_active_file"}};

// What one group still allows; SIZE_MAX for a group without a limit ("max") or without files.
size_t LeftInGroup(const std::string& folder, const GroupFiles& files) {
  size_t limit = 0;
  size_t usage = 0;
  if (!ReadNumber(folder + "/" + files.limit, limit) ||
      !ReadNumber(folder + "/" + files.usage, usage)) {
    return SIZE_MAX;
  }
  size_t cache = 0;
  std::ifstream stat(folder + "/memory.stat");
  std::string key;
  size_t value = 0;
  while (stat >> key >> value) {
    if (key == files.cacheKeys[0] || key == files.cacheKeys[1]) cache += value;
  }
  const size_t used = usage > cache ? usage - cache : 0;
  return limit > used ? limit - used : 0;
}

// The tightest group from the process's own up to the root of the hierarchy: a limit on a
// parent (a user's slice, a container) binds its children as much as their own.
size_t LeftAlongPath(const std::string& base, std::string path, const GroupFiles& files) {
  size_t least = SIZE_MAX;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t left = LeftInGroup(base + (path == "/" ? "" : path), files);
    if (left < least) least = left;
    if (path.empty() || path == "/") return least;
    const size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash);
    if (path.empty()) path = "/";
  }
}

// What the memory control groups still allow: cgroup v2 and v1 (memory controller).
size_t GroupAvailable(const MemorySources& sources) {
  size_t least = SIZE_MAX;
  std::ifstream groups(sources.selfCgroup);
  std::string line;
  while (std::getline(groups, line)) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    size_t left = SIZE_MAX;
    if (controllers.empty()) {
      left = LeftAlongPath(sources.cgroupRoot, path, kVersion2);
    } else if (controllers == "memory") {
      left = LeftAlongPath(sources.cgroupRoot + "/memory", path, kVersion1);
    }
    if (left < least) least = left;
  }
  return least;
}

}  // namespace

size_t AvailableMemoryFrom(const MemorySources& sources) {
  const size_t system = SystemAvailable(sources.meminfo);
  const size_t group = GroupAvailable(sources);
  return system < group ? system : group;
}

size_t AvailableMemory() {
  return AvailableMemoryFrom(MemorySources{});
}

void EnsureMemoryFor(size_t bytes, size_t (*available)()) {
  if (bytes > available()) throw std::bad_alloc();
}

}  // namespace velmora
