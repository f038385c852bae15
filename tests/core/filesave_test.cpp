// Saving must never harm what the target name points to: special files are written, not
// replaced; links are followed only where the kernel would; nothing temporary is left behind.
#include "core/filesave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <filesystem>
#include <thread>

#include "core/failure.h"
#include "core/linebuffer.h"
#include "core/tempfileregistry.h"
#include "tests/support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

void Save(const std::string& path, const std::string& bytes, bool unnamed = true) {
  SafeFileWriter file(path, unnamed);
  file.Write(bytes);
  file.Commit();
}

// The message a refused save gives, or "" when it succeeded.
std::string SaveError(const std::string& path, const std::string& bytes, bool unnamed = true) {
  try {
    Save(path, bytes, unnamed);
    return "";
  } catch (const Failure& f) {
    return f.Message();
  }
}

bool IsRoot() {
  return ::geteuid() == 0;
}

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(SafeSave, NewAndReplacedFilesWithEitherKindOfTemporaryFile) {
  for (bool unnamed : {true, false}) {
    TempDir dir;
    const std::string target = dir.Path("out.srt");
    Save(target, "first", unnamed);
    EXPECT_EQ(ReadFile(target), "first");
    ::chmod(target.c_str(), 0640);
    Save(target, "second", unnamed);
    EXPECT_EQ(ReadFile(target), "second");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(dir.Entries(), V{"out.srt"}) << unnamed;
  }
}

TEST(SafeSave, AnAbandonedSaveLeavesTheTargetAndNoTemporaryFile) {
  for (bool unnamed : {true, false}) {
    TempDir dir;
    dir.Write("out.srt", "old");
    {
      SafeFileWriter file(dir.Path("out.srt"), unnamed);
      file.Write("half of it");
    }
    EXPECT_EQ(ReadFile(dir.Path("out.srt")), "old");
    EXPECT_EQ(dir.Entries(), V{"out.srt"});
  }
}

TEST(SafeSave, SpecialFilesAreWrittenInPlaceAndFoldersRefused) {
  TempDir dir;
  // A FIFO: its reader gets the bytes and the FIFO stays a FIFO.
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("fifo", dir.Path("to-fifo").c_str()), 0);
  for (const char* name : {"fifo", "to-fifo"}) {
    std::string got;
    std::thread reader([&] { got = ReadFile(dir.Path("fifo")); });
    Save(dir.Path(name), "through the fifo");
    reader.join();
    EXPECT_EQ(got, "through the fifo") << name;
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
  }

  // A pipe reached through /proc/self/fd, as /dev/stdout is when the output goes to a pipe.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  Save("/proc/self/fd/" + std::to_string(pipeFds[1]), "through the pipe");
  ::close(pipeFds[1]);
  char buffer[64] = {};
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(::read(pipeFds[0], buffer, sizeof buffer))),
            "through the pipe");
  ::close(pipeFds[0]);

  // A file a shell opened for the program (">> log"): the output goes after what is there,
  // into the same file, instead of replacing it under the shell.
  dir.Write("log", "earlier\n");
  const int logFd = ::open(dir.Path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(logFd, 0);
  struct stat before {};
  ::stat(dir.Path("log").c_str(), &before);
  Save("/proc/self/fd/" + std::to_string(logFd), "appended");
  ::close(logFd);
  EXPECT_EQ(ReadFile(dir.Path("log")), "earlier\nappended");
  struct stat after {};
  ::stat(dir.Path("log").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);

  fs::create_directory(dir.Path("folder"));
  for (std::string name : {"folder", "folder/", ".", "folder/.."}) {
    EXPECT_EQ(SaveError(dir.Path(name), "x"),
              "Datei " + dir.Path(name) + " kann nicht erstellt werden")
        << name;
  }
  EXPECT_EQ(dir.Entries(), (V{"fifo", "folder", "log", "to-fifo"}));
}

TEST(SafeSave, LargeOutputIntoAPipeArrivesWholeWhereverItWaits) {
  // Past what is held in memory: the rest waits in an unnamed file, or in memory where no
  // temporary folder can take it.
  std::string bytes;
  for (int i = 0; bytes.size() < (size_t{24} << 20); ++i) bytes += std::to_string(i) + "\r\n";
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before != nullptr ? before : "";
  for (const char* tmpdir : {"", "/nonexistent-folder"}) {
    if (*tmpdir != '\0') ::setenv("TMPDIR", tmpdir, 1);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::string got;
    std::thread reader([&] {
      char chunk[65536];
      ssize_t n;
      while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0) got.append(chunk, size_t(n));
    });
    {
      SafeFileWriter file("/proc/self/fd/" + std::to_string(pipeFds[1]));
      for (size_t at = 0; at < bytes.size(); at += 100000)
        file.Write(std::string_view(bytes).substr(at, 100000));
      file.Commit();
    }
    ::close(pipeFds[1]);
    reader.join();
    ::close(pipeFds[0]);
    EXPECT_TRUE(got == bytes) << tmpdir << ": " << got.size() << " of " << bytes.size();
  }
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

size_t ThirtyMiB() {
  return size_t{30} << 20;
}

TEST(SafeSave, PipeOutputWhoseTemporaryFolderFillsGoesOnInMemoryOrSaysWhy) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < (size_t{40} << 20); ++i) bytes += std::to_string(i) + "\r\n";
  // The temporary folder's room is a file-size limit (ulimit -f) on its unnamed file.
  const struct {
    const char* name;
    size_t folderRoom;
    bool tightMemory;
    bool fails;
  } cases[] = {
      {"fills halfway", size_t{20} << 20, false, false},
      {"full from the start", size_t{1} << 20, false, false},
      {"fills halfway, and the memory cannot take the rest", size_t{20} << 20, true, true},
  };
  for (const auto& c : cases) {
    const int status = InChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit r = {c.folderRoom, c.folderRoom};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(3);
      ::setenv("TMPDIR", dir.path.c_str(), 1);
      int pipeFds[2];
      if (::pipe(pipeFds) != 0) ::_exit(3);
      std::string got;
      std::thread reader([&] {
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0) got.append(chunk, size_t(n));
      });
      const std::string target = "/proc/self/fd/" + std::to_string(pipeFds[1]);
      std::string error;
      try {
        SafeFileWriter file(target);
        if (c.tightMemory) file.SetAvailableMemory(ThirtyMiB);
        for (size_t at = 0; at < bytes.size(); at += 100000)
          file.Write(std::string_view(bytes).substr(at, 100000));
        file.Commit();
      } catch (const Failure& f) {
        error = f.Message();
      }
      ::close(pipeFds[1]);
      reader.join();
      const std::string expected =
          c.fails ? "Datei " + target + " kann nicht erstellt werden: der Ordner " + dir.path +
                        " für Zwischendateien ist voll und der Arbeitsspeicher reicht nicht"
                  : "";
      // Never half an output: all of it, or nothing and the reason.
      ::_exit(error == expected && got == (c.fails ? "" : bytes) ? 7 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << c.name << ": " << status;
  }
  EXPECT_EQ(dir.Entries(), V{});
}

TEST(SafeSave, DeviceNodeStaysADevice) {
  if (!IsRoot()) GTEST_SKIP() << "making a device node needs root";
  TempDir dir;
  // The null device, made in our own folder.
  ASSERT_EQ(::mknod(dir.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  Save(dir.Path("null"), "discarded");
  EXPECT_TRUE(fs::is_character_file(dir.Path("null")));
  EXPECT_EQ(dir.Entries(), V{"null"});
}

TEST(SafeSave, LinksAreFollowedToTheFileTheyName) {
  TempDir dir;
  fs::create_directory(dir.Path("sub"));
  dir.Write("real.srt", "old");
  struct Case {
    std::string link;    // created in dir
    std::string points;  // the link's text
    std::string file;    // the file that must hold the bytes afterwards
  } cases[] = {
      {"link.srt", "real.srt", "real.srt"},
      {"sub/up.srt", "../real.srt", "real.srt"},
      {"chain.srt", "link.srt", "real.srt"},
      {"absolute.srt", dir.Path("real.srt"), "real.srt"},
      // A dangling link creates the file it names, as cp does.
      {"dangling.srt", "sub/new.srt", "sub/new.srt"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::symlink(c.points.c_str(), dir.Path(c.link).c_str()), 0);
    Save(dir.Path(c.link), "via " + c.link);
    EXPECT_EQ(ReadFile(dir.Path(c.file)), "via " + c.link);
    EXPECT_TRUE(fs::is_symlink(dir.Path(c.link))) << c.link;
  }
  ASSERT_EQ(::symlink("loop-b", dir.Path("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", dir.Path("loop-b").c_str()), 0);
  EXPECT_NE(SaveError(dir.Path("loop-a"), "x"), "");
  EXPECT_EQ(fs::directory_iterator(dir.Path("sub"))->path().filename(), "new.srt");
}

TEST(SafeSave, StickyFolderLinksAreFollowedOnlyWhenTheKernelWould) {
  if (!IsRoot()) GTEST_SKIP() << "links owned by another user need root";
  constexpr uid_t kOther = 65534;
  TempDir dir;
  const std::string shared = dir.Path("shared");
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  dir.Write("victim", "keep");
  struct Case {
    uid_t linkOwner, folderOwner;
    bool followed;
  } cases[] = {
      {kOther, 0, false},      // someone else's link in our sticky folder
      {0, 0, true},            // our own link
      {kOther, kOther, true},  // the folder owner's link
  };
  for (const auto& c : cases) {
    const std::string link = shared + "/out.srt";
    fs::remove(link);
    ASSERT_EQ(::symlink(dir.Path("victim").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    const std::string error = SaveError(link, "written");
    if (c.followed) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(ReadFile(dir.Path("victim")), "written");
      dir.Write("victim", "keep");
    } else {
      EXPECT_EQ(error, "Datei " + link + " kann nicht erstellt werden");
      EXPECT_EQ(ReadFile(dir.Path("victim")), "keep");
    }
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST(SafeSave, ReplacedFileKeepsOwnerGroupAndMode) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const std::string target = dir.Write("out.srt", "old");
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
  Save(target, "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 02640u);
}

// An ACL as the kernel stores it: a version header, then (tag, permissions, id) entries
// sorted by tag and id.
struct AclEntry {
  uint16_t tag;  // 1 owner, 2 named user, 4 owning group, 8 named group, 0x10 mask, 0x20 others
  uint16_t perm;
  uint32_t id = ~0u;
};
std::string Acl(std::initializer_list<AclEntry> entries) {
  std::string bytes("\x02\0\0\0", 4);
  for (const AclEntry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
  return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(SafeSave, ReplacedFileKeepsAclExtendedAttributesAndNoDump) {
  // 0600 for the owner and the owning group shut out, read and write for user 1001.
  const std::string acl = Acl({{1, 6}, {2, 6, 1001}, {4, 0}, {0x10, 6}, {0x20, 0}});
  for (bool unnamed : {true, false}) {
    TempDir dir;
    const std::string target = dir.Write("out.srt", "old");
    if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      GTEST_SKIP() << "the file system of " << dir.path << " has no ACLs: " << strerror(errno);
    ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "camera", 6, 0), 0) << strerror(errno);
    // Attributes that describe the old bytes or belong to another program (root may set them;
    // a kernel that refuses one leaves it out of the check).
    std::vector<const char*> dropped;
    for (const char* name : {"trusted.backup", "security.ima", "security.evm"}) {
      if (::setxattr(target.c_str(), name, "\x01\x02", 2, 0) == 0) dropped.push_back(name);
    }
    int flags = 0;
    const int fd = ::open(target.c_str(), O_RDONLY);
    const bool noDump = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags |= FS_NODUMP_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    ASSERT_EQ(ModeOf(target), 0660u);  // the group bits show the mask

    Save(target, "new", unnamed);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ModeOf(target), 0660u) << unnamed;
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl) << unnamed;
    EXPECT_EQ(Attribute(target, "user.origin"), "camera") << unnamed;
    for (const char* name : dropped) EXPECT_EQ(Attribute(target, name), "(none)") << name;
    if (noDump) {
      const int after = ::open(target.c_str(), O_RDONLY);
      flags = 0;
      ::ioctl(after, FS_IOC_GETFLAGS, &flags);
      ::close(after);
      EXPECT_TRUE(flags & FS_NODUMP_FL) << unnamed;
    }
    // A file without an ACL gets none from the folder's default ACL when replaced.
    const std::string plain = dir.Write("plain.srt", "old");
    ::chmod(plain.c_str(), 0640);
    const std::string folderAcl = Acl({{1, 7}, {2, 7, 1001}, {4, 7}, {0x10, 7}, {0x20, 0}});
    ASSERT_EQ(::setxattr(dir.path.c_str(), "system.posix_acl_default", folderAcl.data(),
                         folderAcl.size(), 0),
              0);
    Save(plain, "new", unnamed);
    EXPECT_EQ(ModeOf(plain), 0640u) << unnamed;
    EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "(none)") << unnamed;
  }
}

TEST(SafeSave, NewFileGetsTheRightsAnyProgramsNewFileGets) {
  struct Case {
    mode_t umask;
    bool folderAcl;
  } cases[] = {{022, false}, {077, false}, {022, true}, {077, true}};
  // Read and write for the owner, user 1001 and the owning group; nothing for others.
  const std::string folderAcl = Acl({{1, 7}, {2, 6, 1001}, {4, 6}, {0x10, 7}, {0x20, 0}});
  for (const auto& c : cases) {
    for (bool unnamed : {true, false}) {
      TempDir dir;
      if (c.folderAcl && ::setxattr(dir.path.c_str(), "system.posix_acl_default", folderAcl.data(),
                                    folderAcl.size(), 0) != 0)
        GTEST_SKIP() << "the file system of " << dir.path << " has no ACLs: " << strerror(errno);
      const mode_t old = ::umask(c.umask);
      const int fd = ::open(dir.Path("shell.srt").c_str(), O_WRONLY | O_CREAT, 0666);
      ::close(fd);
      Save(dir.Path("ours.srt"), "new", unnamed);
      ::umask(old);
      const std::string what =
          std::to_string(c.umask) + (c.folderAcl ? " acl " : " ") + (unnamed ? "unnamed" : "named");
      EXPECT_EQ(ModeOf(dir.Path("ours.srt")), ModeOf(dir.Path("shell.srt"))) << what;
      EXPECT_EQ(Attribute(dir.Path("ours.srt"), "system.posix_acl_access"),
                Attribute(dir.Path("shell.srt"), "system.posix_acl_access"))
          << what;
    }
  }
}

TEST(SafeSave, StickyFolderRuleHoldsForEveryNameOfThePath) {
  if (!IsRoot()) GTEST_SKIP() << "links owned by another user need root";
  constexpr uid_t kOther = 65534;
  TempDir dir;
  const std::string shared = dir.Path("shared");
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  fs::create_directory(dir.Path("private"));
  dir.Write("private/v.srt", "keep");
  struct Case {
    std::string path;  // below shared, where shared/d links to the private folder
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"d/v.srt", kOther, false},
      {"d/../private/v.srt", kOther, false},
      {"d/v.srt", 0, true},
  };
  for (const auto& c : cases) {
    const std::string link = shared + "/d";
    fs::remove(link);
    ASSERT_EQ(::symlink(dir.Path("private").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::string target = shared + "/" + c.path;
    const std::string error = SaveError(target, "written");
    if (c.followed) {
      EXPECT_EQ(error, "") << c.path;
      EXPECT_EQ(ReadFile(dir.Path("private/v.srt")), "written");
      dir.Write("private/v.srt", "keep");
    } else {
      EXPECT_EQ(error, "Datei " + target + " kann nicht erstellt werden") << c.path;
      EXPECT_EQ(ReadFile(dir.Path("private/v.srt")), "keep") << c.path;
    }
  }
}

TEST(SafeSave, FolderOpenOnlyAsAPathIsStillFlushed) {
  TempDir dir;
  dir.Write("out.srt", "x");
  const int pathOnly = ::open(dir.path.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(pathOnly, 0);
  // Through the file just put there, whose file system is the folder's; not by syncing every
  // file system, which is the way out when even the file cannot be opened.
  EXPECT_EQ(FlushFolder(pathOnly, "out.srt"), FolderFlush::FileSystem);
  EXPECT_EQ(FlushFolder(pathOnly, "gone.srt"), FolderFlush::AllFileSystems);
  ::close(pathOnly);
  const int readable = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(readable, 0);
  EXPECT_EQ(FlushFolder(readable, "out.srt"), FolderFlush::Folder);
  ::close(readable);
  // And a whole save into a folder its writer may enter and write but not read.
  const int status = InChild([&] {
    ::chown(dir.path.c_str(), 65534, 65534);
    ::chmod(dir.path.c_str(), 0300);
    if (IsRoot() && ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    ::_exit(SaveError(dir.Path("new.srt"), "new") == "" ? 7 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  ::chmod(dir.path.c_str(), 0700);
  EXPECT_EQ(ReadFile(dir.Path("new.srt")), "new");
}

TEST(SafeSave, MountPointTargetIsRefusedWithItsCause) {
  if (!IsRoot()) GTEST_SKIP() << "a bind mount needs root";
  TempDir dir;
  const std::string target = dir.Write("out.srt", "old");
  const std::string other = dir.Write("other.srt", "mounted");
  // In a mount namespace of its own, so that nothing outlives the test.
  const int status = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(other.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(3);
    }
    const std::string error = SaveError(target, "new");
    const bool kept = ReadFile(target) == "mounted";
    ::_exit(error == "Datei " + target +
                            " kann nicht erstellt werden: sie ist ein Einhängepunkt und kann "
                            "nicht ersetzt werden" &&
                    kept
                ? 7
                : 1);
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no bind mounts here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(SaveError("", "x"), "Keine Zieldatei angegeben");
}

TEST(SafeSave, LongNamesAndPathsNearTheLimit) {
  TempDir dir;
  // The longest name a folder entry can have.
  const std::string longName(NAME_MAX, 'n');
  Save(dir.Path(longName), "long name");
  Save(dir.Path(longName), "replaced");
  EXPECT_EQ(ReadFile(dir.Path(longName)), "replaced");
  // A path a few bytes short of the limit, through nested folders.
  std::string deep = dir.path;
  while (deep.size() + 250 < PATH_MAX - 20) {
    deep += "/" + std::string(200, 'd');
    fs::create_directory(deep);
  }
  const std::string target = deep + "/" + std::string(PATH_MAX - 2 - deep.size() - 1, 'f');
  ASSERT_EQ(target.size(), size_t{PATH_MAX} - 2);
  Save(target, "deep");
  Save(target, "deeper");
  EXPECT_EQ(ReadFile(target), "deeper");
  EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator{}), 1);
}

TEST(SafeSave, InterruptedSaveLeavesNoTemporaryFile) {
  struct Case {
    int signal;
    bool unnamed;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGKILL, true}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("out.srt", "old");
    const int status = InChild([&] {
      InstallSaveSignalHandlers();
      SafeFileWriter file(dir.Path("out.srt"), c.unnamed);
      file.Write(std::string(3 << 20, 'x'));
      ::raise(c.signal);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal;
    EXPECT_EQ(dir.Entries(), V{"out.srt"}) << c.signal;
    EXPECT_EQ(ReadFile(dir.Path("out.srt")), "old");
  }
}

// Each worker of a batch has a temporary file of its own; a signal handled on any thread
// removes all of them.
TEST(SafeSave, InterruptedSavesOnSeveralThreadsLeaveNoTemporaryFile) {
  TempDir dir;
  const int status = InChild([&] {
    InstallSaveSignalHandlers();
    std::atomic<int> open{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
      workers.emplace_back([&, i] {
        SafeFileWriter file(dir.Path("out" + std::to_string(i) + ".srt"), false);
        file.Write(std::string(3 << 20, 'x'));
        ++open;
        for (;;) ::pause();
      });
    }
    while (open < 3) std::this_thread::yield();
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(dir.Entries(), V{});
}

// A batch without its replace option: a file that took the name while the output was written
// stays, whichever kind of temporary file the output had, and nothing of ours is left.
TEST(SafeSave, NeverReplaceKeepsAFileThatAppearedMeanwhile) {
  for (bool unnamed : {true, false}) {
    for (bool existedBefore : {false, true}) {
      TempDir dir;
      if (existedBefore) dir.Write("out.srt", "theirs");
      const std::string message = FailureOf([&] {
        SafeFileWriter file(dir.Path("out.srt"), unnamed);
        file.NeverReplace();
        file.Write("ours");
        if (!existedBefore) dir.Write("out.srt", "theirs");
        file.Commit();
      });
      EXPECT_EQ(message, "Datei " + dir.Path("out.srt") + " existiert bereits");
      EXPECT_EQ(ReadFile(dir.Path("out.srt")), "theirs");
      EXPECT_EQ(dir.Entries(), V{"out.srt"}) << unnamed;
    }
    TempDir dir;
    SafeFileWriter file(dir.Path("new.srt"), unnamed);
    file.NeverReplace();
    file.Write("ours");
    file.Commit();
    EXPECT_EQ(ReadFile(dir.Path("new.srt")), "ours");
    EXPECT_EQ(dir.Entries(), V{"new.srt"}) << unnamed;
  }
}

TEST(SafeSave, FileSizeLimitIsAFailureNotADeath) {
  for (bool unnamed : {true, false}) {
    TempDir dir;
    const int status = InChild([&] {
      InstallSaveSignalHandlers();
      struct rlimit limit = {4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::_exit(SaveError(dir.Path("out.srt"), std::string(1 << 20, 'x'), unnamed) ==
                      "Datei " + dir.Path("out.srt") + " kann nicht erstellt werden"
                  ? 7
                  : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(dir.Entries(), V{});
  }
}

}  // namespace
}  // namespace velmora
