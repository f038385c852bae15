#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Where the system says how much memory is left: the kernel's estimate, the process's control
// groups and the folder their hierarchy is mounted at. Tests give folders of their own.
struct MemorySources {
  std::string meminfo = "/proc/meminfo";
  std::string selfCgroup = "/proc/self/cgroup";
  std::string cgroupRoot = "/sys/fs/cgroup";
};

// The memory this process can still take before the system would end it: the smaller of the
// kernel's estimate of available memory and what the tightest memory control group along the
// process's whole cgroup path still allows, the file cache it could reclaim counted as free.
// A system that says nothing gives no limit (SIZE_MAX).
size_t AvailableMemory();
size_t AvailableMemoryFrom(const MemorySources& sources);

// Throws std::bad_alloc, which the front ends report as "Zu wenig Arbeitsspeicher", when
// `bytes` more would not fit in what `available` reports. With memory overcommitted, an
// allocation that cannot be backed succeeds and the system later kills the program; asking
// first turns that into a message.
void EnsureMemoryFor(size_t bytes, size_t (*available)() = AvailableMemory);

}  // namespace velmora
