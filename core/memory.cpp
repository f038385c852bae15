#include "core/memory.h"

#include <cstdint>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace velmora {

namespace {

// "MemAvailable:   123456 kB" from /proc/meminfo.
size_t SystemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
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

// What the memory control group still allows, counting its reclaimable file cache as free:
// cgroup v2 (memory.max) or v1 (memory.limit_in_bytes).
size_t GroupAvailable() {
  size_t least = SIZE_MAX;
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    std::string folder;
    std::string limitName;
    std::string usageName;
    std::string cacheKey;
    if (controllers.empty()) {
      folder = "/sys/fs/cgroup" + path;
      limitName = "memory.max";
      usageName = "memory.current";
      cacheKey = "inactive_file";
    } else if (controllers == "memory") {
      folder = "/sys/fs/cgroup/memory" + path;
      limitName = "memory.limit_in_bytes";
      usageName = "memory.usage_in_bytes";
      cacheKey = "total_inactive_file";
    } else {
      continue;
    }
    size_t limit = 0;
    size_t usage = 0;
    if (!ReadNumber(folder + "/" + limitName, limit) ||
        !ReadNumber(folder + "/" + usageName, usage))
      continue;  // "max": no limit here
    size_t cache = 0;
    std::ifstream stat(folder + "/memory.stat");
    std::string key;
    size_t value = 0;
    while (stat >> key >> value) {
      if (key == cacheKey) cache = value;
    }
    const size_t used = usage > cache ? usage - cache : 0;
    const size_t left = limit > used ? limit - used : 0;
    if (left < least) least = left;
  }
  return least;
}

}  // namespace

size_t AvailableMemory() {
  const size_t system = SystemAvailable();
  const size_t group = GroupAvailable();
  return system < group ? system : group;
}

void EnsureMemoryFor(size_t bytes, size_t (*available)()) {
  if (bytes > available()) throw std::bad_alloc();
}

}  // namespace velmora
