/*
 * Plans and runs a batch conversion into one folder. PlanBatch checks the target folder, expands
 * folders into their subtitle files, drops sources that repeat by device and inode, and names the
 * outputs. It then refuses shared output names and outputs that are themselves sources, and marks
 * existing outputs, all without writing anything. RunBatch creates the folder when there is work
 * and starts a BatchRun. Its workers take Convert items off a shared index under one mutex, while
 * the calling thread hands results to the callbacks strictly in item order. Each file converts in
 * its own BatchFile, which gathers that file's reports into its FileResult.
 */
#include "core/batch.h"

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "core/converter.h"
#include "core/failure.h"
#include "core/formattable.h"
#include "core/observer.h"
#include "core/programtexts.h"
#include "core/text.h"

namespace velmora {

namespace {

// A file's identity, so that a file named twice (through a folder, a link, "./") is one file.
using FileId = std::pair<dev_t, ino_t>;

// stat follows links, so a link and its target share one identity. The result is nullopt when stat
// fails, which ListSources treats as a missing file.
std::optional<FileId> IdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// Trailing slashes are dropped first, so "dir/sub/" gives "sub", and a name without any slash is
// returned whole.
std::string LastName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// An empty folder leaves the name as it is, and a folder that already ends in '/' gets no second
// slash.
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// The extensions of every format's filter entry ("*.ttml;*.dfxp;*.xml"), in lower case.
const std::set<std::string>& SubtitleExtensions() {
  // Built once, on first use, as a function-local static. The patterns are the text after the
  // first '|', or the whole filter when it has none. Each "*."-pattern adds its extension, so
  // "*.ttml;*.dfxp;*.xml" adds ttml, dfxp and xml, and every format's own extension is added too.
  static const std::set<std::string> extensions = [] {
    std::set<std::string> all;
    for (const FormatInfo& f : Formats()) {
      const std::string_view filter = f.identity.filter;
      const size_t bar = filter.find('|');
      std::string_view patterns = bar == std::string_view::npos ? filter : filter.substr(bar + 1);
      while (!patterns.empty()) {
        const size_t semicolon = patterns.find(';');
        std::string_view pattern = patterns.substr(0, semicolon);
        if (pattern.starts_with("*.")) all.insert(Lowered(pattern.substr(2)));
        patterns = semicolon == std::string_view::npos ? "" : patterns.substr(semicolon + 1);
      }
      all.insert(Lowered(f.identity.extension));
    }
    return all;
  }();
  return extensions;
}

bool HasSubtitleExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // Only the text after the last dot counts, so "film.en.srt" is looked up as "srt". A name with
  // no dot, or with its only dot in front like ".srt", has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  return SubtitleExtensions().contains(Lowered(std::string_view(name).substr(dot + 1)));
}

// A folder's subtitle files: regular files (links followed) with a subtitle extension, hidden
// ones left out as a file manager leaves them out, in name order (bytes, as "ls" in the C
// locale sorts them).
std::optional<std::vector<std::string>> FolderFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Hidden names and wrong extensions are dropped before any stat. stat then follows links and
    // keeps only regular files, so a link to a subtitle file counts and a folder named "x.srt"
    // does not.
    if (name.starts_with('.') || !HasSubtitleExtension(name)) continue;
    struct stat st {};
    if (::stat(Joined(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // Bare names are sorted before the folder is joined on, so the order depends on the names alone
  // and not on the folder's spelling.
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = Joined(folder, name);
  return names;
}

// Empty when the folder exists as a folder, or is missing but its parent is a folder, so that a
// single mkdir can create it. Any stat failure other than ENOENT is reported as a folder that
// cannot be opened.
std::string FolderProblem(const std::string& folder) {
  const std::string quoted = "Zielordner " + QuoteForMessage(folder);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? std::string() : quoted + " ist kein Ordner";
  }
  if (errno != ENOENT) return quoted + " kann nicht geöffnet werden";
  // Only the folder itself is created: a mistyped parent should not become a new tree.
  std::string parent = folder;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  // "out/" gives ".", "/out" gives "/", and "a/b/c" gives "a/b".
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return quoted + " kann nicht angelegt werden: der Ordner " + QuoteForMessage(parent) +
           " existiert nicht";
  }
  return {};
}

}  // namespace

std::string BatchOutputName(const std::string& source, FormatCode outputFormat) {
  std::string name = LastName(source);
  const size_t dot = name.rfind('.');
  // A dot at position 0 is no extension: ".srt" keeps its whole name and gets the new extension
  // appended. With an unknown format code the name gets no extension at all.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  const FormatInfo* format = FindFormat(outputFormat);
  return format != nullptr ? name + "." + std::string(format->identity.extension) : name;
}

size_t BatchPlan::ToConvert() const {
  return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const BatchItem& i) {
    return i.verdict == BatchVerdict::Convert;
  }));
}

// Outputs that will be replaced (Convert) plus those skipped as existing. Refused items with an
// existing output are not counted.
size_t BatchPlan::ExistingOutputs() const {
  return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const BatchItem& i) {
    return i.outputExists &&
           (i.verdict == BatchVerdict::Convert || i.verdict == BatchVerdict::Exists);
  }));
}

namespace {

// The files of the sources, each once, with their outputs named.
void ListSources(const BatchRequest& request, BatchPlan& plan) {
  std::set<FileId> seen;
  std::set<std::string> seenMissing;
  auto add = [&](const std::string& path) {
    const std::optional<FileId> id = IdOf(path);
    // Existing files are deduplicated by identity, missing ones by their path text, so one missing
    // name given twice yields one Failed item.
    if (id ? !seen.insert(*id).second : !seenMissing.insert(path).second) return;
    BatchItem item;
    item.source = path;
    // A missing source gets no target, so it never takes part in the collision check.
    if (!id) {
      item.verdict = BatchVerdict::Failed;
      item.message = "Datei " + QuoteForMessage(path) + " existiert nicht";
    } else {
      item.target = Joined(request.folder, BatchOutputName(path, request.outputFormat));
    }
    plan.items.push_back(std::move(item));
  };
  for (const std::string& source : request.sources) {
    struct stat st {};
    // Anything that is not a folder, including a path stat cannot reach, goes to add; a file named
    // directly is taken whatever its extension.
    if (::stat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      add(source);
      continue;
    }
    const std::optional<std::vector<std::string>> files = FolderFiles(source);
    if (files && !files->empty()) {
      for (const std::string& file : *files) add(file);
      continue;
    }
    // An unreadable folder, or one without subtitle files, becomes one Failed item of its own,
    // even when it is named twice.
    BatchItem item;
    item.source = source;
    item.verdict = BatchVerdict::Failed;
    item.message = "Ordner " + QuoteForMessage(source) +
                   (files ? " enthält keine Untertiteldateien" : " kann nicht gelesen werden");
    plan.items.push_back(std::move(item));
  }
}

// Two sources with one output: neither is converted, whichever came first.
void RefuseCollisions(BatchPlan& plan) {
  std::map<std::string, std::vector<size_t>> byTarget;
  for (size_t i = 0; i < plan.items.size(); ++i) {
    // Items without a target, the failed ones, are left out.
    if (!plan.items[i].target.empty()) byTarget[plan.items[i].target].push_back(i);
  }
  for (const auto& [target, users] : byTarget) {
    if (users.size() < 2) continue;
    for (size_t i : users) {
      BatchItem& item = plan.items[i];
      // Each item names another user of the same target: the first names the second, and every
      // later one names the first.
      const BatchItem& other = plan.items[users[i == users[0] ? 1 : 0]];
      item.verdict = BatchVerdict::Refused;
      item.message = "Zieldatei " + QuoteForMessage(target) + " ergäbe sich auch aus " +
                     QuoteForMessage(other.source) + ": keine der beiden wird umgewandelt";
    }
  }
}

// Outputs that exist: skipped without replace, and never replaced when they are a source of
// the batch, which would be read and replaced at once.
void CheckExistingOutputs(BatchPlan& plan, bool replace) {
  std::map<FileId, size_t> sources;
  for (size_t i = 0; i < plan.items.size(); ++i) {
    // Each existing source's identity maps to its item index, so an output can be recognised as a
    // source even when it is spelled differently.
    if (auto id = IdOf(plan.items[i].source)) sources.emplace(*id, i);
  }
  for (size_t i = 0; i < plan.items.size(); ++i) {
    BatchItem& item = plan.items[i];
    // Items refused for a collision or already failed are not looked at again.
    if (item.verdict != BatchVerdict::Convert) continue;
    struct stat st {};
    // lstat counts a dangling link as an existing output. IdOf follows the link, so a link that
    // points at a source is taken for that source.
    item.outputExists = ::lstat(item.target.c_str(), &st) == 0;
    if (!item.outputExists) continue;
    const std::optional<FileId> id = IdOf(item.target);
    const auto source = id ? sources.find(*id) : sources.end();
    if (source != sources.end()) {
      item.verdict = BatchVerdict::Refused;
      // An output that is its own source arises when, for example, "film.vtt" is converted to that
      // same format in its own folder. An existing output that is no source stays Convert when
      // replace is on.
      item.message = source->second == i
                         ? "Die Quelle wäre ihre eigene Zieldatei"
                         : "Zieldatei " + QuoteForMessage(item.target) + " ist die Quelle " +
                               QuoteForMessage(plan.items[source->second].source);
    } else if (!replace) {
      item.verdict = BatchVerdict::Exists;
      item.message = "Zieldatei " + QuoteForMessage(item.target) + " existiert bereits";
    }
  }
}

}  // namespace

BatchPlan PlanBatch(const BatchRequest& request) {
  BatchPlan plan;
  plan.folder = request.folder;
  plan.replace = request.replace;
  // The folder problem is recorded while the items are still planned, so a front end can show the
  // whole plan. RunBatch then runs nothing.
  plan.folderProblem = FolderProblem(request.folder);
  ListSources(request, plan);
  // Collisions come first, so refused items skip the existing-output check, which only looks at
  // Convert items.
  RefuseCollisions(plan);
  CheckExistingOutputs(plan, request.replace);
  return plan;
}

unsigned DefaultBatchJobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the cores this process may run on. When it cannot be read,
  // hardware_concurrency is used, with at least 1 because it may report 0.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

namespace {

// One file of a batch: a console of its own whose reports land in the file's result.
class BatchFile : public FileConversionFrontEnd, private ConversionObserver {
 public:
  BatchFile(FileResult& result, bool replace) : ConversionObserver(false), result_(result) {
    converter_.observer = this;
    // The plan found no file there; one that appears meanwhile is not replaced either.
    converter_.neverReplace = !replace;
  }

 private:
  Converter& Pipeline() override { return converter_; }
  // Any failure message marks the file Failed in ConvertItem, and a later failure replaces an
  // earlier one.
  void ReportFailure(std::string_view message) override { result_.message = message; }
  void ReportWarning(std::string_view message) override { result_.warnings.emplace_back(message); }
  // The lines name the file already in a single-file run; here every line does.
  void ReportRepairs(const std::vector<std::string>& /*lines*/) override {
    // The lines passed in are not used. The converter's report is read again through UnnamedLines,
    // and every line is moved into the warnings.
    for (std::string& line : converter_.Report().UnnamedLines()) {
      result_.warnings.push_back(std::move(line));
    }
  }
  void ReportMissingSamiBody() override { result_.warnings.emplace_back(kNoSamiBodyText); }

  FileResult& result_;
  Converter converter_;
};

FileResult ConvertItem(const BatchItem& item, const FileRequest& request,
                       const CommandNumbers& numbers, FormatCode outputFormat, bool replace) {
  FileResult result;
  try {
    BatchFile file(result, replace);
    result.status = ConvertFile(item.source, outputFormat, item.target, request, numbers, file);
    // The outcome depends on whether a failure was reported, not on the status. A file written
    // with status 1 still counts as Converted, and Count then sets anyStatus.
    result.outcome = result.message.empty() ? BatchOutcome::Converted : BatchOutcome::Failed;
  } catch (...) {
    // Only the converter's own making can throw here (its memory).
    result.outcome = BatchOutcome::Failed;
    result.status = 1;
    result.message = MessageOfCurrentException();
  }
  return result;
}

FileResult PlannedResult(const BatchItem& item) {
  FileResult result;
  result.status = 1;
  result.message = item.message;
  // Exists becomes Skipped, while Refused and Failed become Failed, each with status 1 and the
  // plan's message.
  result.outcome =
      item.verdict == BatchVerdict::Exists ? BatchOutcome::Skipped : BatchOutcome::Failed;
  return result;
}

void Count(BatchCounts& counts, const FileResult& result) {
  switch (result.outcome) {
    case BatchOutcome::Converted:
      ++counts.converted;
      counts.anyStatus = counts.anyStatus || result.status != 0;
      break;
    case BatchOutcome::Skipped:
      ++counts.skipped;
      break;
    case BatchOutcome::Failed:
      ++counts.failed;
      break;
    case BatchOutcome::NotRun:
      ++counts.notRun;
      break;
  }
}

}  // namespace

namespace {

// The workers and the hand-over of their results in item order.
class BatchRun {
 public:
  BatchRun(const BatchPlan& plan, const FileRequest& request, const CommandNumbers& numbers,
           FormatCode outputFormat, const BatchCallbacks& callbacks)
      : plan_(plan),
        request_(request),
        numbers_(numbers),
        outputFormat_(outputFormat),
        callbacks_(callbacks),
        results_(plan.items.size()),
        running_(plan.items.size(), false) {
    // work_ collects the Convert indexes in item order. Every other item gets its result here,
    // before any worker starts, so HandOver can pass it on as soon as the items before it are
    // done.
    for (size_t i = 0; i < plan.items.size(); ++i) {
      if (plan.items[i].verdict == BatchVerdict::Convert) {
        work_.push_back(i);
      } else {
        results_[i] = PlannedResult(plan.items[i]);
      }
    }
  }

  bool AnyWork() const { return !work_.empty(); }

  BatchCounts Run(unsigned jobs) {
    if (jobs == 0) jobs = DefaultBatchJobs();
    std::vector<std::thread> threads;
    // Never more workers than work items. With no work there is no thread, and HandOver alone
    // passes the planned results on.
    const size_t workers = std::min<size_t>(jobs, work_.size());
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) threads.emplace_back([this] { Work(); });
    // The calling thread hands over while the workers run, and joins them only once every item is
    // handed over, by which time each worker has left its loop.
    HandOver();
    for (std::thread& t : threads) t.join();
    return counts_;
  }

 private:
  bool Cancelled() const {
    // Relaxed order is enough: the flag only asks the workers to stop, and no other data is
    // published through it.
    return callbacks_.cancel != nullptr && callbacks_.cancel->load(std::memory_order_relaxed);
  }

  void Work() {
    std::unique_lock lock(mutex_);
    // Cancellation is checked only before an item is taken, so files already in flight finish.
    while (next_ < work_.size() && !Cancelled()) {
      const size_t item = work_[next_++];
      running_[item] = true;
      // Waking HandOver here lets the progress show a file as it begins.
      changed_.notify_all();
      lock.unlock();
      FileResult result =
          ConvertItem(plan_.items[item], request_, numbers_, outputFormat_, plan_.replace);
      lock.lock();
      running_[item] = false;
      results_[item] = std::move(result);
      changed_.notify_all();
    }
  }

  // On the caller's thread: results in item order, whatever the order the workers finish in.
  void HandOver() {
    const size_t total = plan_.items.size();
    std::unique_lock lock(mutex_);
    while (handed_ < total) {
      while (handed_ < total && results_[handed_]) {
        FileResult result = std::move(*results_[handed_]);
        results_[handed_].reset();
        const size_t item = handed_++;
        // The lock is released around the callbacks so workers can store results meanwhile.
        // counts_ is touched only on this thread.
        lock.unlock();
        Count(counts_, result);
        if (callbacks_.finished) callbacks_.finished(item, result);
        lock.lock();
      }
      ShowProgress(lock);
      if (handed_ == total) break;
      const bool inFlight = std::find(running_.begin(), running_.end(), true) != running_.end();
      // With nothing left to start (all taken, or cancelled) and nothing running, no worker can
      // deliver this item. An empty NotRun result takes its place, and the loop hands it over,
      // once for each item left.
      if ((next_ == work_.size() || Cancelled()) && !inFlight) {
        // Cancelled: what never began is not run.
        if (!results_[handed_]) results_[handed_] = FileResult{};
        continue;
      }
      // Every wake-up, spurious ones too, leads back to the same checks above.
      changed_.wait(lock);
    }
  }

  void ShowProgress(std::unique_lock<std::mutex>& lock) {
    if (!callbacks_.progress) return;
    const size_t total = plan_.items.size();
    size_t current = handed_;
    while (current < total && !running_[current]) ++current;
    // The callback runs only when done or current has changed, so repeated wake-ups do not repeat
    // a line. The SIZE_MAX start values make the first call always report.
    if (handed_ == lastDone_ && current == lastCurrent_) return;
    lastDone_ = handed_;
    lastCurrent_ = current;
    lock.unlock();
    callbacks_.progress(handed_, current);
    lock.lock();
  }

  const BatchPlan& plan_;
  const FileRequest& request_;
  const CommandNumbers& numbers_;
  FormatCode outputFormat_;
  const BatchCallbacks& callbacks_;
  std::vector<size_t> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<FileResult>> results_;
  std::vector<bool> running_;
  size_t next_ = 0;    // into work_
  size_t handed_ = 0;  // items handed over
  size_t lastDone_ = SIZE_MAX;
  size_t lastCurrent_ = SIZE_MAX;
  BatchCounts counts_;
};

}  // namespace

BatchCounts RunBatch(const BatchPlan& plan, const FileRequest& request,
                     const CommandNumbers& numbers, FormatCode outputFormat, unsigned jobs,
                     const BatchCallbacks& callbacks) {
  BatchCounts counts;
  // A folder problem found by the plan stops everything before any thread starts, and every item
  // counts as NotRun.
  if (!plan.folderProblem.empty()) {
    counts.folderFailure = plan.folderProblem;
    counts.notRun = plan.items.size();
    return counts;
  }
  BatchRun run(plan, request, numbers, outputFormat, callbacks);
  // The folder is created only when something will be converted, so a batch of only skipped or
  // failed items makes no folder. EEXIST is accepted, which also covers a folder created since
  // planning. The mode 0777 is reduced by the process umask.
  if (run.AnyWork() && ::mkdir(plan.folder.c_str(), 0777) != 0 && errno != EEXIST) {
    counts.folderFailure =
        "Zielordner " + QuoteForMessage(plan.folder) + " kann nicht angelegt werden";
    counts.notRun = plan.items.size();
    return counts;
  }
  return run.Run(jobs);
}

}  // namespace velmora
