#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/linebuffer.h"
#include "core/memory.h"
#include "core/observer.h"
#include "core/reading.h"
#include "core/repair.h"
#include "core/settings.h"

namespace velmora {

// The refusal of MicroDVD output without an output frame rate.
std::string MissingOutputFpsMessage();

// One conversion pipeline: the three line buffers and the settings of a run.
//
//   indata --LiesDatei--> outdata (cue list: start ms, end ms, text with <br>) × n
//   outdata --schreibdatei--> temp (cue list) --writer--> outdata (output lines) --save--> file
class Converter {
 public:
  ConversionSettings settings;
  // The user's choices for reading (the SAMI class, whether a frame rate was given).
  ReadOptions readOptions;
  LineBuffer indata;
  LineBuffer outdata;
  LineBuffer temp;
  // Whether the loaded input began with a UTF-8 byte-order mark; the output gets one then.
  bool inputHadByteOrderMark = false;
  // The loaded file's name as given, and whether it held anything besides a byte-order mark.
  std::string inputPath;
  bool inputHadText = false;
  ConversionObserver* observer = nullptr;
  // Asked before a run whether its largest cue fits (tests give a small figure).
  size_t (*availableMemory)() = AvailableMemory;

  // Loads the input file into indata; a file with a UTF-16 or UTF-32 mark is decoded to UTF-8
  // (with a UTF-8 mark) in both readings, UTF-16 without a mark in the repair reading.
  // Throws Failure("Datei %s kann nicht geöffnet werden").
  void LoadInput(const std::string& path, Reading reading = Reading::Strict,
                 FileKinds kinds = FileKinds::Any);
  // The same for bytes already in memory; path names them in messages.
  void LoadBytes(std::string bytes, Reading reading, std::string path = {});
  // After LiesDatei: the warning for an input that has text but gave no cue at all (a SAMI
  // file whose every paragraph has a class, a file in another format), else empty. A SAMI
  // input without body tag gets none: it was reported already.
  std::string NoCuesWarning() const;

  // After a write: how many cues began before 0 in an output format that writes such a time
  // as 0 (an offset larger than the first cues' times), and the warning that says so, or empty.
  size_t cuesMovedToZero = 0;
  std::string MovedToZeroWarning() const;
  // After a write: the warning for characters of a Unicode reading (TTML) that the output's
  // code page cannot hold and that were written as "?", or for the bytes of a UTF-8 input
  // that were no UTF-8 and were written as U+FFFD; else empty.
  std::string ReplacedCharactersWarning() const;

  // The format of the loaded input by the detection of a reading; nothing when no rule
  // matches.
  std::optional<FormatCode> DetectedFormat(Reading reading) const;

  // Builds the cue list in outdata from indata with the reader of settings.inputFormat.
  void LiesDatei(Reading reading = Reading::Strict);
  // Copies the cue list into temp, builds the output lines of settings.outputFormat in outdata
  // and saves them to target.
  void schreibdatei(const std::string& target);
  // schreibdatei without the save: the output lines end up in outdata.
  void BuildOutput();
  // Throws Failure(MissingOutputFpsMessage()) when the output counts frames and no output frame
  // rate was given: every time would be written as frame 0. ConvertToFile and schreibdatei
  // check it before they read or write anything; a front end may ask before it asks for a
  // target.
  void CheckOutputFrameRate() const;

  // LiesDatei and schreibdatei in one pass, for a front end that converts once and looks at
  // no buffer afterwards (the console): each cue goes from the reader straight to the writer
  // and each output line straight into the file, so neither the cue list nor the output is
  // ever held whole. The file and every failure are exactly those of the two steps; only
  // outdata's count of cue-list lines remains (for NoCuesWarning).
  void ConvertToFile(const std::string& target, Reading reading = Reading::Strict);
  // The block in which ConvertToFile stages cues and output lines (small in tests, so that
  // cues cross block boundaries).
  size_t streamBatchBytes = size_t{1} << 20;

  // The loaded input's encoding: a mark, the code page the user named (readOptions.encoding),
  // the file's own declaration (an XML document), valid UTF-8 or uchardet's guess. Decided once per
  // loaded file, on first use (a reading decides it before it changes indata, when it or the output
  // needs it).
  const Encoding& InputEncoding() const;
  // After the user names another code page, or none: the loaded input's encoding is decided
  // again on next use.
  void ReconsiderEncoding() {
    encoding_.reset();
    invalidUtf8_.reset();
  }
  // Whether the output's text is converted to UTF-8 from the input's encoding: the output
  // format is UTF-8 by definition or the user asked for UTF-8, and the input is not UTF-8, or
  // is UTF-8 (named or marked) but holds bytes that are none, which become U+FFFD.
  bool ConvertsToUtf8() const;
  // After a conversion that converted text: how the input's encoding was decided ("Zeichensatz:
  // windows-1251 (erkannt)"), else empty.
  std::string EncodingNote() const { return convertedText_ ? InputEncoding().Report() : ""; }

  // What the last reading found besides the cues, and what the repair reading skipped or
  // changed (the encoding it decoded included).
  const ReadResult& LastRead() const { return lastRead_; }
  const RepairReport& Report() const { return report_; }
  // The repair report's lines as the user sees them, each naming the input file.
  std::vector<std::string> RepairReportLines() const { return report_.Lines(inputPath); }

  // schreibdatei into a FIFO without a reader fails at once instead of waiting for one: a
  // window must never hang on a file that may never answer.
  bool neverWaitForReader = false;
  // ConvertToFile never replaces an existing target: it fails instead, also when the target
  // appeared while the output was written (a batch without its replace option).
  bool neverReplace = false;

  // The retiming rule of the settings: R(ms × timeFactor) + R(offsetSeconds × 1000), R
  // rounding halves to even.
  int64_t Retime(int64_t ms) const { return Retimer(settings).Retime(ms); }

  // Progress of the writer after cue-list line i.
  void ShowWriteProgress(int64_t i) const {
    if (observer && observer->ShowsProgress()) ReportProgress(i, temp.Count());
  }

 private:
  // The reader of settings.inputFormat, appending the cue list to outdata as it stands.
  void RunReader(Reading reading);
  void Load(const std::string& path, Reading reading, FileKinds kinds);
  void ReportProgress(int64_t done, size_t total) const;
  void Loaded(std::string path);

  // Whether the output begins with a UTF-8 mark: the input had one, or its text is converted to
  // UTF-8 for a format whose players take text without a mark for their own code page.
  bool WritesByteOrderMark() const;
  // The encoding the loaded file declares itself (a Timed Text document's XML declaration).
  std::optional<Encoding> DeclaredEncoding() const;
  // Whether the input, UTF-8 by its mark or the user's word, holds bytes that are no UTF-8 in
  // text the writer copies.
  bool HoldsInvalidUtf8() const;

  std::string_view decodedEncoding_;  // "UTF-16 LE" when the input was decoded
  bool decodedWithoutMark_ = false;   // the repair reading's guess, not a mark
  mutable std::optional<Encoding> encoding_;
  mutable std::optional<bool> invalidUtf8_;
  bool convertedText_ = false;
  size_t droppedBytes_ = 0;
  size_t charactersReplaced_ = 0;  // the decoding dropped a part character at the end
  ReadResult lastRead_;
  RepairReport report_;
};

}  // namespace velmora
