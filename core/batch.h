#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/fileconversion.h"
#include "core/settings.h"

namespace velmora {

// Many files converted into one folder, each exactly as a single-file command line converts it
// (ConvertFile), several at once. Two steps, so that a front end can ask about existing files
// between them: PlanBatch decides what each source becomes without writing anything, RunBatch
// converts what the plan says, on worker threads, and hands the results over in source order.

struct BatchRequest {
  // Files and folders as the user named them; a folder gives its files (not its subfolders)
  // whose extension is one of the format table's, in name order.
  std::vector<std::string> sources;
  std::string folder;  // where the outputs go; created if missing, its parents are not
  FormatCode outputFormat = kDefaultOutputFormat;
  bool replace = false;  // an existing output is replaced, else it is skipped
};

// What the plan decided for one file.
enum class BatchVerdict {
  Convert,
  Exists,   // the output exists and replace is off: skipped
  Refused,  // another source has the same output name, or the output is a source
  Failed,   // the source does not exist, a folder that cannot be read or holds no subtitles
};

struct BatchItem {
  std::string source;  // the file read: as named, or the folder's name joined with the file's
  std::string target;  // FOLDER/name with the format's extension; empty where there is none
  BatchVerdict verdict = BatchVerdict::Convert;
  std::string message;  // why it is not converted, without full stop
  bool outputExists = false;
};

struct BatchPlan {
  // Why nothing can be written at all (the folder is a file, its parent is missing), else
  // empty; the items are then not run.
  std::string folderProblem;
  std::string folder;
  bool replace = false;
  std::vector<BatchItem> items;
  // How many items are converted, and how many of their outputs exist (replaced, or skipped
  // without replace): what a front end asks about before it runs.
  size_t ToConvert() const;
  size_t ExistingOutputs() const;
};

// Lists the folders, names the outputs and checks them. A source given twice (the same file,
// also through a folder or a link) is taken once, where it first appears.
BatchPlan PlanBatch(const BatchRequest& request);

// The output name of a source: its last name without its last extension, with the format's
// first extension ("film.en.srt" gives "film.en.vtt").
std::string BatchOutputName(const std::string& source, FormatCode outputFormat);

enum class BatchOutcome { Converted, Skipped, Failed, NotRun };

struct FileResult {
  BatchOutcome outcome = BatchOutcome::NotRun;
  // The single-file status: 1 also for a file that was written with what a script must notice
  // (no cue at all, a cue the repair reading skipped).
  int status = 0;
  std::string message;                // the failure or the reason it was skipped
  std::vector<std::string> warnings;  // of a converted file, in the order they arose
};

struct BatchCounts {
  size_t converted = 0;
  size_t skipped = 0;
  size_t failed = 0;
  size_t notRun = 0;          // cancelled before they began
  bool anyStatus = false;     // a converted file's single-file status was not 0
  std::string folderFailure;  // the folder could not be created: nothing ran
};

struct BatchCallbacks {
  // Set by another thread: the files in flight finish, no other one begins.
  const std::atomic<bool>* cancel = nullptr;
  // Each item's result, in item order, on the thread that called RunBatch, as soon as the
  // items before it have theirs.
  std::function<void(size_t item, const FileResult& result)> finished;
  // The number of items done and the earliest item still running (items.size() when none),
  // on the thread that called RunBatch, whenever a file begins or ends.
  std::function<void(size_t done, size_t current)> progress;
};

// The number of files converted at once by default: the cores this process may run on.
unsigned DefaultBatchJobs();

// Creates the folder if needed, then converts the plan's items with jobs workers (0: the
// default), each file in a converter of its own. Memory grows with the files in flight, not
// with the batch: a result is handed over and dropped as soon as it is in order.
BatchCounts RunBatch(const BatchPlan& plan, const FileRequest& request,
                     const CommandNumbers& numbers, FormatCode outputFormat, unsigned jobs,
                     const BatchCallbacks& callbacks);

}  // namespace velmora
