#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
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
  // A file no rule recognised is read as SubRip, the format a run starts with; its reader's
  // failure then also says that the format was not recognised. The window leaves this off:
  // there the user sees the format the file is read as and chooses it.
  bool namesUnrecognisedFormat = true;
};

// What a source holds besides its cues that a writer of its own format keeps (a script's
// sections, styles, comments and the lines between its events): its lines as that writer
// writes them, in their places, and the lines whose times follow the retiming. Another
// format's writer never sees it: it gets the cues only.
struct SourceDocument {
  LineBuffer lines;
  // A line that carries two times: the fields (by index after the line's key) that hold them,
  // and the times, already retimed.
  struct TimedLine {
    size_t line;
    size_t startField;
    size_t endField;
    int64_t start;
    int64_t end;
  };
  std::vector<TimedLine> timed;  // in line order
  // The first line after the document's head: a header the user typed for the output
  // replaces the lines before it.
  size_t bodyLine = 0;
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
  // The source as its own format's writer keeps it, when the read context asked for it.
  std::shared_ptr<const SourceDocument> document;
};

// Everything a reader sees. It appends the cue list (three lines a cue: start ms, end ms,
// text with "<br>") to cues, retimed with retimer.
struct ReadContext {
  // The input lines. The SubViewer and SAMI readers drop the lines they consumed before the
  // cues, so that a second reading of the same input finds what the first left.
  // A format that is no text reads the file's bytes instead: lines.LoadedBytes().
  LineBuffer& lines;
  LineBuffer& cues;
  const Retimer& retimer;
  const ReadOptions& options;
  // The repair reading's report; nullptr in the strict reading.
  RepairReport* report = nullptr;
  ConversionObserver* observer = nullptr;
  // The file's name as given, for messages.
  std::string_view inputPath = {};
  // The writer of the input's own format writes the source back (FormatInfo's writeDocument):
  // the reader keeps the document beside the cues.
  bool keepDocument = false;
  // The input's encoding, decided once for the whole run by the converter (on first use: most
  // readers never ask).
  std::function<const Encoding&()> encoding = {};

  bool Repairing() const { return report != nullptr; }
  // Progress of the reader at input line i.
  void ShowProgress(int64_t i) const {
    if (observer != nullptr && observer->ShowsProgress()) ReportProgress(i + 1);
  }

 private:
  void ReportProgress(int64_t done) const;
};

}  // namespace velmora
