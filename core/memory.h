#pragma once

#include <cstddef>

namespace velmora {

// The memory this process can still take before the system would end it: the smaller of the
// kernel's estimate of available memory and what the process's memory control group still
// allows. A system that says nothing gives no limit (SIZE_MAX).
size_t AvailableMemory();

// Throws std::bad_alloc, which the front ends report as "Zu wenig Arbeitsspeicher", when
// `bytes` more would not fit in what `available` reports. With memory overcommitted, an
// allocation that cannot be backed succeeds and the system later kills the program; asking
// first turns that into a message.
void EnsureMemoryFor(size_t bytes, size_t (*available)() = AvailableMemory);

}  // namespace velmora
