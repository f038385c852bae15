#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// A file's bytes in one block. The block comes from, and goes back to, the functions given,
// so that the caller's own allocator (huge pages for large files) owns it from the start.
struct LoadedBlock {
  char* data = nullptr;
  size_t capacity = 0;
  size_t length = 0;
};

// What a reader accepts. The console reads pipes, FIFOs and devices to their end; the window
// reads only regular files, which always answer, so that it never waits for a writer that may
// never come.
enum class FileKinds { Any, RegularOnly };

// Opens a file for reading, or returns -1. RegularOnly refuses anything else (errno EINVAL)
// without waiting on it: a FIFO is opened without blocking, only to be turned away.
int OpenForReading(const std::string& path, FileKinds kinds);

using BlockAllocate = void* (*)(size_t bytes);
using BlockRelease = void (*)(void* p, size_t bytes);

// Reads the whole file. A regular file costs one block of its own size; pipes, FIFOs and
// devices are read to their end, up to kMaxStreamBytes, so that a source that never ends
// (/dev/zero) fails instead of filling the memory.
// Throws Failure("Datei %s kann nicht geöffnet werden") for anything unreadable, a folder
// included, and std::bad_alloc when the memory runs out.
LoadedBlock ReadWholeFile(const std::string& path, BlockAllocate allocate, BlockRelease release,
                          FileKinds kinds = FileKinds::Any);

constexpr size_t kMaxStreamBytes = size_t{1} << 30;

std::string CannotOpenMessage(const std::string& path);

}  // namespace velmora
