#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/linebuffer.h"
#include "core/observer.h"
#include "core/repair.h"
#include "core/retimer.h"
#include "core/settings.h"

namespace velmora {

// Which rules a file is loaded, detected and read by: the formats' own (the default), or the
// repair reading's, which reads files from the wild and reports what it skipped or changed.
enum class Reading { Strict, Repair };

// What the user chose for the reading of a file.
struct ReadOptions {
  // The language class the repair reading takes from a file with several (SAMI); empty for
  // the file's first.
  std::string languageClass;
  // The user gave the input frame rate: a frame-rate line in the file does not override it.
  bool inputFpsGiven = false;
  // The code page the user named for the input (an iconv name); empty to decide by the text.
  std::string encoding;
};

// What a reader found besides the cues.
struct ReadResult {
  // The lines before the cues that the reader skipped (SubViewer, SAMI and WebVTT headers).
  std::string preamble;
  // The frame rate the file declared and the reading used instead of the given one.
  std::optional<double> declaredFps;
  // The input had no body tag (SAMI): its own report replaces the no-cue warning, and the run
  // counts as failed.
  bool missingBody = false;
};

// Everything a reader sees. It appends the cue list (three lines a cue: start ms, end ms,
// text with "<br>") to cues, retimed with retimer.
struct ReadContext {
  // The input lines. The SubViewer and SAMI readers drop the lines they consumed before the
  // cues, so that a second reading of the same input finds what the first left.
  LineBuffer& lines;
  LineBuffer& cues;
  const Retimer& retimer;
  const ReadOptions& options;
  // The repair reading's report; nullptr in the strict reading.
  RepairReport* report = nullptr;
  ConversionObserver* observer = nullptr;
  // The file's name as given, for messages.
  std::string_view inputPath = {};
  // What the cues are written as, and the header the user chose for it: a reader whose
  // format keeps its own input whole when written as itself (FormatInfo::readerWritesOwnHead)
  // reads for it.
  FormatCode outputFormat{};
  std::string_view outputHeader = {};

  bool Repairing() const { return report != nullptr; }
  // Progress of the reader at input line i.
  void ShowProgress(int64_t i) const {
    if (observer != nullptr && observer->ShowsProgress()) ReportProgress(i + 1);
  }

 private:
  void ReportProgress(int64_t done) const;
};

}  // namespace velmora
