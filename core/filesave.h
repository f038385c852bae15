#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "core/keptattributes.h"
#include "core/memory.h"

namespace velmora {

// Writes a file so that nothing is ever lost or half-written:
//
// - A regular file (or a new one) is written to a temporary file in the target's folder,
//   flushed to disk and renamed over the target, then the folder is flushed: the target is
//   the old file or the complete new one, also after a crash. The temporary file has no name
//   at all while it is written where the file system allows it (so even a killed program
//   leaves nothing), otherwise a short one that is removed on every way out. A new file gets
//   the rights any program's new file gets (the folder's default ACL, else 0666 less the
//   umask). A replaced file keeps its permission bits, its access ACL, its other extended
//   attributes and its no-dump flag and, where the running user may set them, its owner and
//   group; where its ACL cannot be kept, the group bits narrow to the owning group's own.
// - A target that exists and is no regular file (a FIFO, a terminal, a device, a pipe through
//   /dev/stdout) is opened and written directly, as a shell redirection does, once the whole
//   output is there (a large one waits in an unnamed file in $TMPDIR or /tmp, not in memory;
//   in memory, as far as it has room, where that folder is missing or full).
//   A folder is refused.
// - Symbolic links are resolved one by one relative to an opened folder, so that nobody can
//   swap them under us, in the folder part of the path as in its last name; a dangling link
//   creates the file it points to. In a world-writable sticky folder (like /tmp) a link owned
//   neither by us nor by the folder's owner is not followed, as the kernel refuses it too.
//
// Every failure throws Failure("Datei %s kann nicht erstellt werden"); a writer that is not
// committed removes what it created.
class SafeFileWriter {
 public:
  // unnamedTemporary false always uses a named temporary file (for tests of that path).
  explicit SafeFileWriter(const std::string& path, bool unnamedTemporary = true);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // A target that is no regular file (a FIFO) is written to only when a reader is there
  // already; without one the save fails at once instead of waiting for one that may never come.
  // For the window; the console waits, as a shell's redirection does.
  void NeverWaitForReader() { neverWait_ = true; }

  // An existing target is never replaced: Commit fails with ExistsMessage when the name is
  // taken by then, also by a file that appeared while this one was written (a batch that
  // checked its outputs before it began relies on it).
  void NeverReplace() { neverReplace_ = true; }

  void Write(std::string_view bytes);
  // Puts the written bytes in place of the target.
  void Commit();

  // What a direct target's output may still take in memory, where it waits once no temporary
  // folder can take it (tests give a small figure).
  void SetAvailableMemory(size_t (*available)()) { availableMemory_ = available; }

 private:
  [[noreturn]] void Fail();
  void Flush();
  void Written(size_t bytes);
  void ResolveAndOpen();
  void WriteInPlace(bool followLink);
  void OpenTemporary();
  void OpenSpill();
  void CopySpill();
  void HoldInMemory(std::string_view bytes);
  void SpillFailed(std::string_view bytes, int error);
  std::string SpillFolderFullMessage() const;
  void Abandon();
  void CommitWithoutReplacing();
  void NameTemporary();

  std::string path_;
  bool tryUnnamed_;
  int dirFd_ = -1;
  std::string name_;  // the target's name within dirFd_
  int fd_ = -1;
  bool direct_ = false;
  bool neverWait_ = false;
  bool neverReplace_ = false;
  bool followLink_ = false;  // a direct target reached through a /proc/self/fd link
  bool unnamed_ = false;     // fd_ is an O_TMPFILE file
  std::string tempName_;     // the named temporary file within dirFd_, when there is one
  int tempSlot_ = -1;        // its place among the files the signal handlers remove
  bool exists_ = false;
  unsigned ownerUid_ = 0;
  unsigned ownerGid_ = 0;
  unsigned mode_ = 0;
  KeptAttributes kept_;  // of the replaced file
  std::string buffer_;
  int spillFd_ = -1;  // where a large direct output waits for the end
  bool spillTried_ = false;
  size_t spilled_ = 0;       // bytes in it
  std::string spillFolder_;  // the temporary folder it is in
  int spillError_ = 0;       // why it could no longer take the output (ENOSPC), or 0
  size_t (*availableMemory_)() = AvailableMemory;
  size_t written_ = 0;
  size_t started_ = 0;  // how much of it the disk has been asked to write
};

std::string CannotCreateMessage(const std::string& path);
// The failure of a target that must not be replaced and exists.
std::string ExistsMessage(const std::string& path);

// How FlushFolder made a new name durable.
enum class FolderFlush {
  Folder,          // the folder itself
  FileSystem,      // the folder's whole file system, through the file named
  AllFileSystems,  // every file system, when neither of those could be flushed
  Nothing,         // the folder's file system cannot flush a folder (the name is in place)
};

// Makes a name just put into the folder durable: flushes the folder, or its whole file system
// where the folder is open as a path only (one we may write into but not read).
FolderFlush FlushFolder(int dirFd, const std::string& name);

}  // namespace velmora
