#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// Reads the start of a file, for files of which only the first lines matter: after each piece
// that arrives, enough is asked with all bytes read so far; reading also ends at the file's end
// or after maxBytes, so that an endless source cannot fill the memory. Fails as ReadWholeFile.
LoadedBlock ReadFileStart(const std::string& path, size_t maxBytes, BlockAllocate allocate,
                          BlockRelease release, const std::function<bool(std::string_view)>& enough,
                          FileKinds kinds = FileKinds::Any);

constexpr size_t kMaxStreamBytes = size_t{1} << 30;

std::string CannotOpenMessage(const std::string& path);

// What a path names, links followed. The callers ask different questions of it: a command
// line's source "exists" when anything is there (a folder too, so that loading it says why it
// cannot be read), while the overwrite question asks only about what is no folder.
enum class PathKind { Missing, Folder, Other };
PathKind KindAt(const std::string& path);

// Whether the name itself is taken, a link that leads nowhere included: a settings file that
// is such a link is the user's file all the same, and reading it says what is wrong.
bool NameTaken(const std::string& path);

}  // namespace velmora
