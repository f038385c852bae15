// A run needs a few times its file's size at once, as much as the rows of its pair state; where
// that is more than the system has left, the run is refused with the out-of-memory failure
// before it starts, instead of the program being killed halfway.
#include "core/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/converter.h"
#include "core/fileload.h"
#include "core/formats/subrip.h"
#include "core/formattable.h"
#include "tests/support.h"

namespace velmora {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

constexpr size_t kMiB = size_t{1} << 20;

// What the system has left, as a test says it.
size_t left = 0;
size_t Left() {
  return left;
}

// A run is refused exactly when what the rows of its pair state for the file is more than is
// left beside the loaded file, before the reader allocates anything, in both kinds of run.
TEST(Memory, RunBeyondWhatThePairsRowsStateIsRefusedBeforeItStarts) {
  TempDir dir;
  for (const FormatInfo& in : Formats()) {
    // Every line of a sample ends in CR LF: the guard's count of the file's bytes is its size.
    const std::string_view file = in.identity.sample;
    for (const FormatInfo& out : Formats()) {
      const size_t need = PeakMemoryOfRun(file.size(), in, out);
      EXPECT_GT(need, static_cast<size_t>(static_cast<double>(file.size()) *
                                          (in.reading.peakPerByte + out.writing.peakPerByte)));
      for (bool toFile : {false, true}) {
        for (size_t given : {need - 1, need}) {
          Converter conv;
          conv.availableMemory = Left;
          left = given;
          conv.settings.inputFormat = in.code;
          conv.settings.outputFormat = out.code;
          conv.readOptions.inputFpsGiven = in.identity.countsFrames;
          conv.indata.LoadFromBytes(file);
          bool refused = false;
          try {
            if (toFile) {
              conv.ConvertToFile(dir.Path("out"), Reading::Repair);
            } else {
              conv.LiesDatei(Reading::Repair);
            }
          } catch (const std::bad_alloc&) {
            refused = true;
          }
          EXPECT_EQ(refused, given < need)
              << in.identity.key << " -> " << out.identity.key << (toFile ? " to file" : "");
          EXPECT_EQ(refused, conv.outdata.Count() == 0) << in.identity.key;
        }
      }
    }
  }
}

// Files of about kShapeBytes in the shapes that cost a reader or a writer most: a film of many
// short cues, one cue of a single giant line, one cue of many lines.
constexpr size_t kShapeBytes = 8 * kMiB;

void WriteShapes(const TempDir& dir) {
  static const char* const kWords[] = {"the", "a",  "you", "I",  "it", "to",   "and", "what",
                                       "is",  "of", "in",  "we", "me", "this", "he",  "on"};
  unsigned next = 7;
  auto words = [&](size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
      next = next * 1103515245u + 12345u;
      if (!text.empty()) text += ' ';
      text += kWords[(next >> 16) % 16];
    }
    return text;
  };
  std::ofstream film(dir.Path("film.srt"), std::ios::binary);
  for (size_t k = 0, bytes = 0; bytes < kShapeBytes; ++k) {
    const std::string text = words(30) + ((k % 2) != 0 ? "\r\n" + words(25) : "");
    const int64_t ms = static_cast<int64_t>(k) * 1000 + 1000;
    std::string cue = std::to_string(k + 1) + "\r\n" + FormatSubRipTime(std::to_string(ms)) +
                      " --> " + FormatSubRipTime(std::to_string(ms + 800)) + "\r\n" + text +
                      "\r\n\r\n";
    bytes += cue.size();
    film << cue;
  }
  const std::string head = "1\r\n00:00:01,000 --> 00:00:05,000\r\n";
  std::ofstream(dir.Path("line.srt"), std::ios::binary) << head << words(kShapeBytes) << "\r\n";
  std::ofstream lines(dir.Path("lines.srt"), std::ios::binary);
  lines << head;
  for (size_t bytes = 0; bytes < kShapeBytes;) {
    const std::string line = words(40) + "\r\n";
    bytes += line.size();
    lines << line;
  }
}

// Runs body in a child process and returns what it returns; nothing when the child failed.
// The test's own memory stays out of the child's figures, and a child's memory goes with it.
std::optional<size_t> InChild(const std::function<size_t()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    size_t value = 0;
    try {
      value = body();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(::write(fds[1], &value, sizeof value) == sizeof value ? 0 : 1);
  }
  ::close(fds[1]);
  size_t value = 0;
  const bool got = ::read(fds[0], &value, sizeof value) == sizeof value;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return value;
}

// A figure of /proc/self/status in bytes ("VmHWM:   1234 kB").
size_t StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

// One conversion as the front ends run it: the console in one pass, the window in two steps.
void Convert(const std::string& from, FormatCode to, const std::string& target, Reading reading,
             bool window) {
  Converter conv;
  conv.LoadInput(from, reading);
  if (const auto detected = conv.DetectedFormat(reading)) conv.settings.inputFormat = *detected;
  ChooseOutputFormat(conv.settings, to);
  conv.readOptions.inputFpsGiven = CountsFrames(conv.settings.inputFormat);
  if (window) {
    conv.LiesDatei(reading);
    conv.schreibdatei(target);
  } else {
    conv.ConvertToFile(target, reading);
  }
}

// Each row states at least what reading its format takes, and writing it: every pair, every
// shape, the peak resident memory of the run beside what the process held before, no more than
// the loaded file and what the guard asks for. The repair reading in two steps is the costliest
// run of each pair (the cue list and the output held whole, a text joined).
TEST(Memory, EachRowStatesAtLeastWhatItsFormatTakes) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "the address sanitizer's own memory would be counted as the formats'";
#endif
  if (!InChild([] {
         std::ofstream("/proc/self/clear_refs") << "5\n";
         return std::ifstream("/proc/self/clear_refs").good() ? 1 : 0;
       }).value_or(0)) {
    GTEST_SKIP() << "/proc/self/clear_refs cannot reset the peak resident set here";
  }
  TempDir dir;
  WriteShapes(dir);
  for (const FormatInfo& in : Formats()) {
    for (const char* shape : {"film", "line", "lines"}) {
      const std::string file = dir.Path(std::string(shape) + "." + std::string(in.identity.key));
      ASSERT_TRUE(InChild([&] {
        Convert(dir.Path(std::string(shape) + ".srt"), in.code, file, Reading::Strict, false);
        return size_t{0};
      })) << shape
          << " " << in.identity.key;
      const size_t bytes = std::filesystem::file_size(file);
      for (const FormatInfo& out : Formats()) {
        const std::optional<size_t> peak = InChild([&] {
          // The peak from here on: the pages the child shares with the test are no part of it.
          std::ofstream("/proc/self/clear_refs") << "5\n";
          const size_t before = StatusBytes("VmRSS");
          Convert(file, out.code, dir.Path("out"), Reading::Repair, true);
          const size_t peak = StatusBytes("VmHWM");
          return peak > before ? peak - before : 0;
        });
        ASSERT_TRUE(peak) << shape << " " << in.identity.key << " -> " << out.identity.key;
        EXPECT_LE(*peak, bytes + PeakMemoryOfRun(bytes, in, out))
            << shape << " " << in.identity.key << " -> " << out.identity.key << ": "
            << static_cast<double>(*peak) / static_cast<double>(bytes) - 1 << " per byte";
      }
    }
  }
}

// A memory control group of the test's own below the process's, which a child enters before
// it runs the console: cgroup v1's memory controller or v2. Empty where the machine allows
// none (no controller, no right to make a group).
struct LimitGroup {
  std::string folder;
  std::string limitFile;
  LimitGroup() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
      const size_t first = line.find(':');
      const size_t second = line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string path = line.substr(second + 1);
      std::string base;
      if (controllers == "memory") {
        base = "/sys/fs/cgroup/memory" + path;
        limitFile = "memory.limit_in_bytes";
      } else if (controllers.empty() &&
                 std::filesystem::exists("/sys/fs/cgroup" + path + "/memory.max")) {
        base = "/sys/fs/cgroup" + path;
        limitFile = "memory.max";
      } else {
        continue;
      }
      const std::string candidate = base + "/velmora-test-" + std::to_string(::getpid());
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec) &&
          std::filesystem::exists(candidate + "/" + limitFile)) {
        folder = candidate;
        return;
      }
      std::filesystem::remove(candidate, ec);
    }
  }
  ~LimitGroup() {
    if (!folder.empty()) ::rmdir(folder.c_str());
  }
  // In whole pages, as the kernel keeps it.
  bool Limit(size_t bytes) const {
    bytes &= ~size_t{4095};
    std::ofstream(folder + "/" + limitFile) << bytes << "\n";
    size_t set = 0;
    std::ifstream(folder + "/" + limitFile) >> set;
    return set == bytes;
  }
};

struct ChildRun {
  bool exited = false;
  int status = -1;
  std::string err;
};

// The console in a child process in the group (or, without one, under an address-space limit
// of `limit` bytes). Unused where the sanitizers' shadow memory rules out any limit.
[[maybe_unused]] ChildRun ConsoleUnderLimit(const LimitGroup& group, size_t limit,
                                            const std::vector<std::string>& args) {
  int errPipe[2];
  if (::pipe(errPipe) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errPipe[1], 2);
    ::close(errPipe[0]);
    if (group.folder.empty()) {
      const struct rlimit r = {limit, limit};
      if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(3);
    } else {
      std::ofstream(group.folder + "/cgroup.procs") << ::getpid() << "\n";
    }
    std::vector<char*> argv = {const_cast<char*>("TireloCmd")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VELMORA_TIRELOCMD, argv.data());
    ::_exit(4);
  }
  ::close(errPipe[1]);
  ChildRun run;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(errPipe[0], buffer, sizeof buffer)) > 0) {
    run.err.append(buffer, static_cast<size_t>(n));
  }
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

// Under a memory limit, each format read and the next one written: a run the guard admits
// completes, and one below what the rows state is refused with the message, status 1 and no
// file; the program is never killed. A limit well beyond the loaded file, so that it is the
// guard that refuses, not the loading.
TEST(Memory, UnderALimitARunIsRefusedWithTheMessageOrCompletes) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
  const LimitGroup group;
  if (group.folder.empty() && !InChild([] {
                                 const struct rlimit r = {size_t{1} << 40, size_t{1} << 40};
                                 return ::setrlimit(RLIMIT_AS, &r) == 0 ? 1 : 0;
                               }).value_or(0)) {
    GTEST_SKIP() << "no memory control group can be made here and no address-space limit set";
  }
  TempDir dir;
  WriteShapes(dir);
  const std::span<const FormatInfo> formats = Formats();
  for (size_t k = 0; k < formats.size(); ++k) {
    const FormatInfo& in = formats[k];
    const FormatInfo& out = formats[(k + 1) % formats.size()];
    const std::string file = dir.Path("film." + std::string(in.identity.key));
    ASSERT_TRUE(InChild([&] {
      Convert(dir.Path("film.srt"), in.code, file, Reading::Strict, false);
      return size_t{0};
    }));
    const size_t bytes = std::filesystem::file_size(file);
    const size_t need = PeakMemoryOfRun(bytes, in, out);
    // In a group the loaded file, its index and the program's own pages are counted; an
    // address-space limit counts the program's libraries and reserved heap besides.
    const size_t admitted =
        group.folder.empty() ? 2 * bytes + need + 256 * kMiB : 2 * bytes + need + 16 * kMiB;
    const size_t refused =
        group.folder.empty() ? bytes + need / 2 + 64 * kMiB : bytes + need / 2 + 8 * kMiB;
    for (const size_t limit : {admitted, refused}) {
      if (!group.folder.empty()) {
        ASSERT_TRUE(group.Limit(limit)) << limit;
      }
      const std::string target = dir.Path("out." + std::string(out.identity.key));
      std::vector<std::string> args = {file, std::string(out.identity.key), target};
      if (in.identity.countsFrames) args.push_back("25");
      if (out.identity.countsFrames) args.push_back("25");
      const ChildRun run = ConsoleUnderLimit(group, limit, args);
      const std::string pair = std::string(in.identity.key) + " -> " +
                               std::string(out.identity.key) + " under " +
                               std::to_string(limit >> 20) + " MiB";
      ASSERT_TRUE(run.exited) << pair << ": ended by signal " << -run.status;
      if (limit == admitted) {
        EXPECT_EQ(run.status, 0) << pair << ": " << run.err;
        EXPECT_TRUE(std::filesystem::exists(target)) << pair;
      } else {
        EXPECT_EQ(run.status, 1) << pair;
        EXPECT_EQ(run.err, "Tirelocmd: Zu wenig Arbeitsspeicher.\n") << pair;
        EXPECT_FALSE(std::filesystem::exists(target)) << pair;
      }
      std::filesystem::remove(target);
    }
  }
#endif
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
