#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/linebuffer.h"
#include "core/memory.h"
#include "core/repair.h"
#include "core/settings.h"

namespace velmora {

// What a front end hears of a running conversion. The console leaves every method empty.
class ConversionObserver {
 public:
  explicit ConversionObserver(bool showsProgress = true) : showsProgress_(showsProgress) {}
  virtual ~ConversionObserver() = default;
  bool ShowsProgress() const { return showsProgress_; }
  // Progress bar position, 0 to 100.
  virtual void SetProgress(int /*position*/) {}
  // The SAMI reader found no "<BODY"; the conversion goes on with an empty cue list. Said at
  // once, where the reading stands; Converter::missingSamiBody keeps it for the rules after.
  virtual void ReportMissingSamiBody() {}

 private:
  // A front end without a progress bar is spared a call per cue.
  bool showsProgress_;
};

// One conversion pipeline: the three line buffers and the settings of a run.
//
//   indata --LiesDatei--> outdata (cue list: start ms, end ms, text with <br>) × n
//   outdata --schreibdatei--> temp (cue list) --writer--> outdata (output lines) --save--> file
class Converter {
 public:
  ConversionSettings settings;
  LineBuffer indata;
  LineBuffer outdata;
  LineBuffer temp;
  // Whether the loaded input began with a UTF-8 byte-order mark; the output gets one then.
  bool inputHadByteOrderMark = false;
  // The loaded file's name as given, and whether it held anything besides a byte-order mark.
  std::string inputPath;
  bool inputHadText = false;
  // A result of the last reading: the input was read as SAMI and had no body tag. Its own
  // report replaces the no-cue warning, and the run counts as failed.
  bool missingSamiBody = false;
  ConversionObserver* observer = nullptr;
  // Asked before a run whether its largest cue fits (tests give a small figure).
  size_t (*availableMemory)() = AvailableMemory;

  // The repair reading (core/repair.h) instead of the strict one: set before LoadInput, as
  // it also decodes UTF-16. Off by default; the front ends turn it on by the user's choice.
  bool repairReading = false;
  // The SAMI language class the repair reading takes; empty for the file's first.
  std::string samiClass;
  // The user gave the input frame rate: a MicroDVD frame-rate line does not override it.
  bool inputFpsGiven = false;
  // What the last repair reading skipped or changed, the encoding it decoded included.
  RepairReport repairReport;
  // The repair report's lines as the user sees them, each naming the input file.
  std::vector<std::string> RepairReportLines() const { return repairReport.Lines(inputPath); }

  // Loads the input file into indata. Throws Failure("Datei %s kann nicht geöffnet werden").
  void LoadInput(const std::string& path, FileKinds kinds = FileKinds::Any);
  // After LiesDatei: the warning for an input that has text but gave no cue at all (a SAMI
  // file whose every paragraph has a class, a file in another format), else empty. A SAMI
  // input without body tag gets none: it was reported already.
  std::string NoCuesWarning() const;

  // After a write: how many cues began before 0 in an output format that writes such a time
  // as 0 (an offset larger than the first cues' times), and the warning that says so, or empty.
  size_t cuesMovedToZero = 0;
  std::string MovedToZeroWarning() const;

  // The format of the loaded input by the detection of the reading in use; nothing when no
  // rule matches.
  std::optional<FormatCode> DetectedFormat() const;

  // Builds the cue list in outdata from indata with the reader of settings.inputFormat.
  void LiesDatei();
  // Copies the cue list into temp, builds the output lines of settings.outputFormat in outdata
  // and saves them to target.
  void schreibdatei(const std::string& target);
  // schreibdatei without the save: the output lines end up in outdata.
  void BuildOutput();

  // LiesDatei and schreibdatei in one pass, for a front end that converts once and looks at
  // no buffer afterwards (the console): each cue goes from the reader straight to the writer
  // and each output line straight into the file, so neither the cue list nor the output is
  // ever held whole. The file and every failure are exactly those of the two steps; only
  // outdata's count of cue-list lines remains (for NoCuesWarning).
  void ConvertToFile(const std::string& target);
  // The block in which ConvertToFile stages cues and output lines (small in tests, so that
  // cues cross block boundaries).
  size_t streamBatchBytes = size_t{1} << 20;

  // schreibdatei into a FIFO without a reader fails at once instead of waiting for one: a
  // window must never hang on a file that may never answer.
  bool neverWaitForReader = false;

  // Reused by the writers, so that writing a cue allocates nothing.
  std::string scratch;

  // The retiming rule: R(ms × timeFactor) + R(offsetSeconds × 1000), R rounding halves to even.
  int64_t Retime(int64_t ms) const;

  // Progress of the reader at indata line i, of the writer after cue-list line i.
  void ShowReadProgress(int64_t i) const {
    if (observer && observer->ShowsProgress()) ReportProgress(i + 1, indata.Count());
  }
  void ShowWriteProgress(int64_t i) const {
    if (observer && observer->ShowsProgress()) ReportProgress(i, temp.Count());
  }

 private:
  // The reader of settings.inputFormat, appending the cue list to outdata as it stands.
  void RunReader();
  void ReportProgress(int64_t done, size_t total) const;

  std::string_view decodedEncoding_;  // "UTF-16 LE" when LoadInput decoded the input
  mutable double shiftOffset_ = 0.0;  // the offset shift_ was computed for
  mutable int64_t shift_ = 0;
};

}  // namespace velmora
