#include "core/converter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/cuelist.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/fileload.h"
#include "core/filesave.h"
#include "core/formattable.h"
#include "core/memory.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// Lines from this size on are checked against the memory left before a run.
constexpr size_t kLargeCue = size_t{16} << 20;

// The writer of the output format: its header, each cue as it comes, then its closing lines.
// A code that is no format writes nothing.
class OutputWriter {
 public:
  OutputWriter(Converter& c, LineBuffer& out)
      : c_(c), format_(FindFormat(c.settings.outputFormat)), out_(out) {
    if (format_ != nullptr && format_->header) {
      if (format_->writeHead != nullptr) {
        format_->writeHead(c.settings.outputHeader, out_);
      } else {
        out_.Append(c.settings.outputHeader);
      }
    }
    // The cue list holds the text as the input format wrote it; markup only that format's
    // players understand goes when another format is written.
    const FormatInfo* source = FindFormat(c.settings.inputFormat);
    if (source != format_ && source != nullptr) textForOthers_ = source->textForOtherFormats;
  }
  size_t LinesPerCue() const { return format_ != nullptr ? format_->linesPerCue : 0; }
  void Write(const Cue& cue) {
    if (format_ == nullptr) return;
    // A reader whose cue list went out of step leaves text where a time belongs. Some writers
    // would write it as if it were a time and report success, so every writer refuses it,
    // with the message the SubRip writer has always given for it.
    for (std::string_view time : {cue.start, cue.end}) {
      if (!IsWholeNumber(time)) throw Failure(NotAnIntegerMessage(time));
    }
    if (format_->writesBelowZeroAsZero && cue.start.starts_with('-') &&
        cue.start.find_first_not_of("-0") != std::string_view::npos) {
      ++movedToZero;
    }
    if (textForOthers_ == nullptr) {
      format_->writeCue(c_, out_, next_++, cue);
    } else {
      text_ = textForOthers_(cue.text);
      format_->writeCue(c_, out_, next_++, Cue{cue.start, cue.end, text_});
    }
  }
  void Finish() {
    if (format_ != nullptr && format_->writeTail != nullptr) format_->writeTail(out_);
  }
  size_t movedToZero = 0;

 private:
  Converter& c_;
  const FormatInfo* format_;
  LineBuffer& out_;
  size_t next_ = 0;
  std::string (*textForOthers_)(std::string_view) = nullptr;
  std::string text_;
};

// The output lines of a streamed conversion, into the file being saved. A failed write is
// caught on purpose and kept for later, so that it is reported where the save of the two-step
// conversion would have failed: after every reading and writing failure.
class FileSink : public LineSink {
 public:
  explicit FileSink(SafeFileWriter* file) : file_(file) {}
  size_t Take(const LineBuffer& staged, std::string_view bytes, bool /*last*/) override {
    if (file_ != nullptr && !failure) {
      try {
        file_->Write(bytes);
      } catch (const Failure& f) {
        failure = f;
      }
    }
    return staged.StagedCount();
  }
  std::optional<Failure> failure;

 private:
  SafeFileWriter* file_;
};

// Runs the writer on every complete cue as the reader appends it. A writer's failure is caught
// on purpose and kept until reading has ended: when both fail, reading failed first in a
// conversion that reads everything before it writes.
class CueSink : public LineSink {
 public:
  explicit CueSink(OutputWriter& writer) : writer_(writer) {}
  size_t Take(const LineBuffer& staged, std::string_view /*bytes*/, bool /*last*/) override {
    const size_t cues = staged.StagedCount() / 3;
    for (size_t j = 0; j < cues && !failure; ++j) {
      try {
        writer_.Write(
            Cue{staged.Staged(3 * j), staged.Staged(3 * j + 1), staged.Staged(3 * j + 2)});
      } catch (const Failure& f) {
        failure = f;
      }
    }
    return cues * 3;
  }
  std::optional<Failure> failure;

 private:
  OutputWriter& writer_;
};

// Ends a stream without handing over what is staged, when reading fails half-way.
struct StreamGuard {
  LineBuffer& buffer;
  ~StreamGuard() { buffer.EndStream(false); }
};

}  // namespace

void Converter::LoadInput(const std::string& path, FileKinds kinds) {
  repairReport.Clear();
  decodedEncoding_ = {};
  if (repairReading) {
    // Read as the strict reading reads, into a block the line buffer takes over: a file that
    // is no UTF-16 costs the repair reading no more than the strict one. Only UTF-16 is
    // decoded before the lines are split, through a string.
    using linebuffer_parts::AllocateLarge;
    using linebuffer_parts::FreeLarge;
    LoadedBlock block = ReadWholeFile(path, AllocateLarge, FreeLarge, kinds);
    const std::string_view start(block.data, std::min<size_t>(block.length, 2));
    if (start != "\xFF\xFE" && start != "\xFE\xFF") {
      indata.LoadFromBlock(block);
    } else {
      std::string bytes;
      try {
        bytes.assign(block.data, block.length);
      } catch (...) {
        FreeLarge(block.data, block.capacity);
        throw;
      }
      FreeLarge(block.data, block.capacity);
      decodedEncoding_ = DecodeUtf16WithMark(bytes);
      indata.LoadFromBytes(bytes);
    }
  } else {
    indata.LoadFromFile(path, kinds);
  }
  inputHadByteOrderMark = indata.HadByteOrderMark();
  inputHadText = indata.Count() > 0;
  inputPath = path;
}

std::string Converter::NoCuesWarning() const {
  // A missing SAMI body has been reported already: one report is enough.
  if (!inputHadText || missingSamiBody || outdata.Count() >= 3) return {};
  return "Warnung: " + QuoteForMessage(inputPath) + " enthält keine Untertitel.";
}

std::string Converter::MovedToZeroWarning() const {
  if (cuesMovedToZero == 0) return {};
  return "Warnung: " + std::to_string(cuesMovedToZero) +
         (cuesMovedToZero == 1 ? " Untertitel beginnt vor dem Zeitpunkt 0 und wurde auf 0 gesetzt."
                               : " Untertitel beginnen vor dem Zeitpunkt 0 und wurden auf 0 "
                                 "gesetzt.");
}

std::optional<FormatCode> Converter::DetectedFormat() const {
  return repairReading ? DetectFormatRepaired(indata) : DetectFormat(indata);
}

void Converter::LiesDatei() {
  outdata.Clear();
  RunReader();
}

void Converter::RunReader() {
  // A cue is held whole. Beside the input (already loaded, so already counted as used), a run
  // holds its text in the cue list and its output line: twice its size; once more where the
  // text is reworked on the way (a repaired reader joining a text's lines, a WebVTT text for
  // another format, a writer's own form of the text). Measured peaks of a 100 MB cue: 3 times
  // its size for SubRip to SubRip, 4 for WebVTT to SubRip, 5 for WebVTT to MicroDVD. One giant
  // cue beyond what is left is better said now than the program killed halfway.
  size_t longest = 0;
  for (size_t i = 0; i < indata.Count(); ++i) longest = std::max(longest, indata[i].size());
  if (longest >= kLargeCue) {
    size_t copies = 2;
    const FormatInfo* source = FindFormat(settings.inputFormat);
    const FormatInfo* target = FindFormat(settings.outputFormat);
    if (repairReading) ++copies;
    if (source != nullptr && source != target && source->textForOtherFormats != nullptr) ++copies;
    if (target != nullptr && target->reworksTextOnWrite) ++copies;
    EnsureMemoryFor(copies * longest, availableMemory);
  }
  settings.inputPreamble.clear();
  missingSamiBody = false;
  repairReport.Clear();
  if (!repairReading) {
    if (const FormatInfo* f = FindFormat(settings.inputFormat)) f->read(*this);
    return;
  }
  if (!decodedEncoding_.empty()) {
    repairReport.Changed(1, std::string(decodedEncoding_) +
                                " mit Byte-Order-Mark als UTF-8 gelesen, die Ausgabe ist UTF-8");
  }
  if (const FormatInfo* f = FindFormat(settings.inputFormat)) f->readRepaired(*this);
}

void Converter::BuildOutput() {
  cuesMovedToZero = 0;
  // outdata is cleared right after the copy, so moving it is the same as copying it.
  temp = std::move(outdata);
  outdata.Clear();
  OutputWriter writer(*this, outdata);
  const size_t n = CueCount(temp);
  outdata.Reserve(outdata.Count() + n * writer.LinesPerCue() + 2);
  for (size_t k = 0; k < n; ++k) {
    writer.Write(CueAt(temp, k));
    ShowWriteProgress(static_cast<int64_t>(3 * (k + 1)));
  }
  writer.Finish();
  cuesMovedToZero = writer.movedToZero;
}

void Converter::ConvertToFile(const std::string& target) {
  cuesMovedToZero = 0;
  // The target is opened first, so that the output can go straight into it; a target that
  // cannot be created is reported only after reading and writing, as the save would be.
  std::optional<SafeFileWriter> file;
  std::optional<Failure> createFailure;
  try {
    file.emplace(target);
    if (inputHadByteOrderMark) file->Write(kUtf8ByteOrderMark);
  } catch (const Failure& f) {
    file.reset();
    createFailure = f;
  }
  FileSink fileSink(file ? &*file : nullptr);
  LineBuffer output;
  output.StreamTo(&fileSink, streamBatchBytes);
  OutputWriter writer(*this, output);

  CueSink cueSink(writer);
  outdata.StreamTo(&cueSink, streamBatchBytes);
  {
    StreamGuard guard{outdata};
    RunReader();
    outdata.EndStream();
  }
  if (cueSink.failure) throw *cueSink.failure;
  writer.Finish();
  cuesMovedToZero = writer.movedToZero;
  output.EndStream();
  if (fileSink.failure) throw *fileSink.failure;
  if (createFailure) throw *createFailure;
  file->Commit();
}

void Converter::schreibdatei(const std::string& target) {
  BuildOutput();
  outdata.SaveToFile(target, inputHadByteOrderMark, neverWaitForReader);
}

int64_t Converter::Retime(int64_t ms) const {
  // Both products are formed in extended precision and rounded once, halves to even.
  int64_t scaled = settings.timeFactor == 1.0
                       ? ms
                       : RoundHalfEven(static_cast<long double>(ms) * settings.timeFactor);
  // The shift is the same for every time of a run: rounded again only when the offset changed.
  if (settings.offsetSeconds != shiftOffset_) {
    shift_ = RoundHalfEven(static_cast<long double>(settings.offsetSeconds) * 1000.0L);
    shiftOffset_ = settings.offsetSeconds;
  }
  const int64_t shift = shift_;
  int64_t sum;
  if (__builtin_add_overflow(scaled, shift, &sum)) {
    throw Failure(std::string(kInvalidFloatOperation));
  }
  return sum;
}

void Converter::ReportProgress(int64_t done, size_t total) const {
  int position = total == 0 ? 0 : static_cast<int>((done * 100) / static_cast<int64_t>(total));
  observer->SetProgress(position);
}

}  // namespace velmora
