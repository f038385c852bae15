// One giant cue needs a few times its size at once; where that is more than the system has
// left, the run is refused with the out-of-memory failure before it starts, instead of the
// program being killed halfway.
#include "core/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "core/converter.h"
#include "core/fileload.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "tests/support.h"

namespace velmora {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

size_t FiftyMiB() {
  return 50 * kMiB;
}

// SAMI whose every cue holds `cueBytes` of text, `cues` of them.
std::string Sami(size_t cues, size_t cueBytes) {
  std::string text = "<SAMI><BODY>\r\n";
  for (size_t k = 0; k < cues; ++k) {
    text += "<SYNC Start=" + std::to_string(1000 * (k + 1)) + "><P>" + std::string(cueBytes, 'a') +
            "\r\n";
  }
  return text + "</BODY></SAMI>\r\n";
}

TEST(Memory, GiantCueBeyondWhatIsLeftIsRefusedBeforeTheRun) {
  // 50 MiB left beside the loaded input: a cue needs twice its size (cue list and output line),
  // once more where its text is reworked on the way.
  struct Case {
    FormatCode out;
    bool repair;
    size_t cues, cueBytes;
    bool refused;
  } cases[] = {
      {kSubRip, false, 1, 20 * kMiB, false},   // 40 MiB
      {kSubRip, false, 1, 30 * kMiB, true},    // 60 MiB
      {kSubRip, true, 1, 20 * kMiB, true},     // a repaired SAMI text is joined: 60 MiB
      {kMicroDvd, false, 1, 20 * kMiB, true},  // MicroDVD's own line breaks: 60 MiB
      {kSubRip, true, 2000, 10000, false},     // the same 20 MiB in small cues
  };
  TempDir dir;
  for (const auto& c : cases) {
    for (bool toFile : {false, true}) {
      Converter conv;
      conv.availableMemory = FiftyMiB;
      const Reading reading = c.repair ? Reading::Repair : Reading::Strict;
      conv.settings.inputFormat = kSami;
      conv.settings.outputFormat = c.out;
      conv.indata.LoadFromBytes(Sami(c.cues, c.cueBytes));
      bool refused = false;
      try {
        if (toFile) {
          conv.ConvertToFile(dir.Path("out"), reading);
        } else {
          conv.LiesDatei(reading);
        }
      } catch (const std::bad_alloc&) {
        refused = true;
      }
      EXPECT_EQ(refused, c.refused) << c.out << (c.repair ? " repaired " : " ") << c.cues << " × "
                                    << c.cueBytes << (toFile ? " to file" : "");
    }
  }
}

// A cgroup hierarchy of files, as the kernel shows it under /sys/fs/cgroup.
struct FakeGroups {
  TempDir dir;
  void Group(const std::string& folder, const std::string& limit, size_t usage,
             const std::string& stat, bool v1 = false) {
    const std::string path = dir.path + "/root" + folder;
    std::filesystem::create_directories(path);
    dir.Write("root" + folder + (v1 ? "/memory.limit_in_bytes" : "/memory.max"), limit + "\n");
    dir.Write("root" + folder + (v1 ? "/memory.usage_in_bytes" : "/memory.current"),
              std::to_string(usage) + "\n");
    dir.Write("root" + folder + "/memory.stat", stat);
  }
  size_t Available(const std::string& selfCgroup) {
    dir.Write("meminfo", "MemTotal: 99999999 kB\nMemAvailable: 9999999 kB\n");
    dir.Write("cgroup", selfCgroup);
    return AvailableMemoryFrom({dir.Path("meminfo"), dir.Path("cgroup"), dir.Path("root")});
  }
};

TEST(Memory, TightestGroupAlongThePathWithItsReclaimableCacheFree) {
  const size_t kM = 1000000;
  {
    // A limit on the parent binds its child, which has none of its own.
    FakeGroups g;
    g.Group("", "max", 0, "");
    g.Group("/user.slice", std::to_string(500 * kM), 300 * kM, "anon 300000000\n");
    g.Group("/user.slice/app", "max", 100 * kM, "anon 100000000\n");
    EXPECT_EQ(g.Available("0::/user.slice/app\n"), 200 * kM);
  }
  {
    // A file read twice is active cache: reclaimable all the same, so free.
    FakeGroups g;
    g.Group("/job", std::to_string(500 * kM), 450 * kM,
            "anon 100000000\nfile 350000000\nactive_file 290000000\ninactive_file 60000000\n"
            "shmem 0\n");
    EXPECT_EQ(g.Available("0::/job\n"), 400 * kM);
  }
  {
    // cgroup v1: the memory controller's own hierarchy, with "total_" figures.
    FakeGroups g;
    g.Group("/memory", "9223372036854771712", 10 * kM, "", true);
    g.Group("/memory/a", std::to_string(300 * kM), 250 * kM,
            "total_active_file 50000000\ntotal_inactive_file 50000000\n", true);
    g.Group("/memory/a/b", "9223372036854771712", 10 * kM, "", true);
    EXPECT_EQ(g.Available("12:pids:/a/b\n4:memory:/a/b\n0::/\n"), 150 * kM);
  }
  {
    // No limit anywhere: the system's own figure.
    FakeGroups g;
    g.Group("/x", "max", 10 * kM, "");
    EXPECT_EQ(g.Available("0::/x\n"), size_t{9999999} * 1024);
  }
}

// An allocator that gives nothing, as malloc does under a ulimit.
void* NoMemory(size_t) {
  return nullptr;
}
void NoRelease(void*, size_t) {}

TEST(Memory, AllocationThatGivesNothingIsOutOfMemoryForFilesAndPipes) {
  TempDir dir;
  const std::string file = dir.Write("in.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
  EXPECT_THROW(ReadWholeFile(file, NoMemory, NoRelease), std::bad_alloc);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  ::close(fds[1]);
  EXPECT_THROW(ReadWholeFile("/proc/self/fd/" + std::to_string(fds[0]), NoMemory, NoRelease),
               std::bad_alloc);
  ::close(fds[0]);
}

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

// The console under an address-space limit (ulimit -v), reading a file and a pipe in the
// repair reading: the message, status 1 and no file, never a crash or an open message.
TEST(Memory, ConsoleUnderAnAddressSpaceLimitSaysSo) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
  TempDir dir;
  std::string srt;
  for (int k = 0; srt.size() < 96 * kMiB; ++k) {
    srt += std::to_string(k + 1) + "\r\n00:00:01,000 --> 00:00:02,000\r\n" + std::string(200, 'a') +
           "\r\n\r\n";
  }
  const std::string file = dir.Write("in.srt", srt);
  for (bool pipe : {false, true}) {
    const std::string out = dir.Path(pipe ? "pipe.srt" : "file.srt");
    int errPipe[2];
    int dataPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    ASSERT_EQ(::pipe(dataPipe), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(errPipe[1], 2);
      if (pipe) ::dup2(dataPipe[0], 0);
      ::close(errPipe[0]);
      ::close(dataPipe[1]);
      // Room for the program, not for the file.
      const struct rlimit r = {64 * kMiB, 64 * kMiB};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(3);
      const std::string source = pipe ? "/dev/stdin" : file;
      ::execl(VELMORA_TIRELOCMD, "TireloCmd", "--repair", source.c_str(), "sr", out.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(4);
    }
    ::close(errPipe[1]);
    ::close(dataPipe[0]);
    // The program ends before it has read the whole pipe: the writer then gets EPIPE.
    const auto oldPipeHandler = ::signal(SIGPIPE, SIG_IGN);
    std::thread writer;
    if (pipe) {
      writer = std::thread([fd = dataPipe[1], &srt] {
        for (size_t at = 0; at < srt.size();) {
          const ssize_t n = ::write(fd, srt.data() + at, srt.size() - at);
          if (n <= 0) break;
          at += static_cast<size_t>(n);
        }
        ::close(fd);
      });
    } else {
      ::close(dataPipe[1]);
    }
    std::string err;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(errPipe[0], buffer, sizeof buffer)) > 0) {
      err.append(buffer, static_cast<size_t>(n));
    }
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (writer.joinable()) writer.join();
    ::signal(SIGPIPE, oldPipeHandler);
    ASSERT_TRUE(WIFEXITED(status)) << (pipe ? "pipe: " : "file: ") << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_EQ(err, "Tirelocmd: Zu wenig Arbeitsspeicher.\n") << (pipe ? "pipe" : "file");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
#endif
}

TEST(Memory, TheSystemTellsWhatIsLeft) {
  const size_t left = AvailableMemory();
  EXPECT_GT(left, 0u);
  EXPECT_THROW(EnsureMemoryFor(SIZE_MAX), std::bad_alloc);
  EXPECT_NO_THROW(EnsureMemoryFor(1));
}

}  // namespace
}  // namespace velmora
