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

// The writer of the output format: its header, each cue as it comes, then its closing lines;
// or, when the input's own format is written and its writer keeps the source (ownDocument),
// the source's document with the new times and nothing else. A code that is no format writes
// nothing.
class OutputWriter {
 public:
  OutputWriter(Converter& c, LineBuffer& out, bool ownDocument)
      : format_(FindFormat(c.settings.outputFormat)),
        out_(out),
        context_(c.settings),
        ownDocument_(ownDocument && format_ != nullptr &&
                     format_->writing.writeDocument != nullptr) {
    const FormatInfo* source = FindFormat(c.settings.inputFormat);
    // Text in another encoding than UTF-8 becomes UTF-8 where the output must be UTF-8; the
    // header is in the input's encoding too (the header editor writes it so). A reader whose
    // text is UTF-8 already needs that only for the header, and a code page only for an
    // output that stays in the input's code page.
    const bool toUtf8 = c.ConvertsToUtf8();
    std::optional<TextRecoder> headerRecoder;
    if (toUtf8) headerRecoder.emplace(c.InputEncoding().name, "UTF-8");
    if (source != nullptr && source->text.readsUnicode) {
      if (!toUtf8 && !c.InputEncoding().IsUtf8()) {
        recoder_.emplace("UTF-8", c.InputEncoding().name);
        backToCodePage_ = true;
      }
    } else if (toUtf8) {
      recoder_.emplace(c.InputEncoding().name, "UTF-8");
      mendsUtf8_ = c.InputEncoding().IsUtf8();
    }
    context_.recoder = ownDocument_ && recoder_ ? &*recoder_ : nullptr;
    header_ =
        headerRecoder ? headerRecoder->Convert(c.settings.outputHeader) : c.settings.outputHeader;
    context_.header = header_;
    if (format_ == nullptr || ownDocument_) return;
    const FormatWriting& writing = format_->writing;
    if (writing.WritesHead()) {
      // A format without a user's header may still open its document: with the empty one.
      const std::string none;
      const std::string& header = writing.header ? header_ : none;
      if (writing.writeHead != nullptr) {
        writing.writeHead(header, out_);
      } else {
        out_.Append(header);
      }
    }
    // The cue list holds the text as the input format wrote it; markup only that format's
    // players understand goes when another format is written.
    if (source != format_ && source != nullptr) textForOthers_ = source->text.textForOtherFormats;
  }
  size_t LinesPerCue() const { return format_ != nullptr ? format_->writing.linesPerCue : 0; }
  void Write(const Cue& cue) {
    if (format_ == nullptr) return;
    // A reader whose cue list went out of step leaves text where a time belongs. Some writers
    // would write it as if it were a time and report success, so every writer refuses it,
    // with the message the SubRip writer has always given for it.
    for (std::string_view time : {cue.start, cue.end}) {
      if (!IsWholeNumber(time)) throw Failure(NotAnIntegerMessage(time));
    }
    if (format_->writing.writesBelowZeroAsZero && cue.start.starts_with('-') &&
        cue.start.find_first_not_of("-0") != std::string_view::npos) {
      ++movedToZero;
    }
    // The document holds the cues' lines itself.
    if (ownDocument_) return;
    if (textForOthers_ == nullptr && !recoder_) {
      format_->writing.writeCue(context_, out_, next_++, cue);
      return;
    }
    // The source's markup is mapped in the source's encoding, whose bytes the mapping knows
    // (markup is ASCII, and no code page here has an ASCII mark inside a character).
    std::string_view text = cue.text;
    if (textForOthers_ != nullptr) {
      text_ = textForOthers_(text, format_->text.markup);
      text = text_;
    }
    if (recoder_) {
      converted_ = recoder_->Convert(text);
      text = converted_;
    }
    format_->writing.writeCue(context_, out_, next_++, Cue{cue.start, cue.end, text});
  }
  // document: what the reading kept of the source, for a writer of its own format.
  void Finish(const SourceDocument* document) {
    if (format_ == nullptr) return;
    if (ownDocument_) {
      if (document == nullptr) return;
      context_.document = document;
      format_->writing.writeDocument(context_, out_);
      context_.document = nullptr;
    } else if (format_->writing.writeTail != nullptr) {
      format_->writing.writeTail(out_);
    }
  }
  size_t movedToZero = 0;
  // Characters of a Unicode reading that the output's code page could not hold, written as
  // its stand-in; or the bytes of a UTF-8 input that were no UTF-8, written as U+FFFD.
  size_t Replaced() const {
    return backToCodePage_ || (recoder_ && mendsUtf8_) ? recoder_->Replaced() : 0;
  }

 private:
  const FormatInfo* format_;
  LineBuffer& out_;
  WriteContext context_;
  const bool ownDocument_;
  size_t next_ = 0;
  std::string (*textForOthers_)(std::string_view, const TextMarkup&) = nullptr;
  std::optional<TextRecoder> recoder_;
  bool backToCodePage_ = false;
  bool mendsUtf8_ = false;
  std::string header_;
  std::string converted_;
  std::string text_;
};

// Whether the input's own format is written by a writer that keeps the source's document.
bool KeepsDocument(const ConversionSettings& settings) {
  const FormatInfo* output = FindFormat(settings.outputFormat);
  return output != nullptr && settings.inputFormat == settings.outputFormat &&
         output->writing.writeDocument != nullptr;
}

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

// Runs one step of a conversion and marks its failures as the input's or the output's, where
// the step that failed says which: the messages themselves say nothing the program should read.
template <typename Step>
void OnSide(FailureSide side, Step&& step) {
  try {
    step();
  } catch (Failure& f) {
    if (f.Side() == FailureSide::Unknown) f.SetSide(side);
    throw;
  }
}

// Ends a stream without handing over what is staged, when reading fails half-way.
struct StreamGuard {
  LineBuffer& buffer;
  ~StreamGuard() { buffer.EndStream(false); }
};

// The bytes after the last whole character of a file decoded from UTF-16 or UTF-32, which the
// decoding drops.
size_t BytesAfterLastCharacter(std::string_view decodedEncoding, size_t length) {
  if (decodedEncoding.empty()) return 0;
  return length % (decodedEncoding.starts_with("UTF-32") ? 4 : 2);
}

}  // namespace

void Converter::LoadInput(const std::string& path, Reading reading, FileKinds kinds) {
  report_.Clear();
  decodedEncoding_ = {};
  decodedWithoutMark_ = false;
  droppedBytes_ = 0;
  OnSide(FailureSide::Input, [&] { Load(path, reading, kinds); });
}

void Converter::Load(const std::string& path, Reading reading, FileKinds kinds) {
  // Both readings decode a file with a UTF-16 or UTF-32 mark: no format is readable in those
  // bytes; the repair reading also a file that looks like UTF-16 without one. The file is read
  // into a block the line buffer takes over, so a file that is neither costs nothing more; only
  // those are decoded before the lines are split, through a string.
  using linebuffer_parts::AllocateLarge;
  using linebuffer_parts::FreeLarge;
  LoadedBlock block = ReadWholeFile(path, AllocateLarge, FreeLarge, kinds);
  const std::string_view start(block.data, std::min<size_t>(block.length, 4));
  const std::optional<MarkedEncoding> mark = EncodingOfMark(start);
  const bool wide =
      mark ? mark->name != "UTF-8"
           : reading == Reading::Repair && start.size() == 4 && (start[0] == 0 || start[1] == 0);
  if (!wide) {
    indata.LoadFromBlock(block);
    Loaded(path);
    return;
  }
  std::string bytes;
  try {
    bytes.assign(block.data, block.length);
  } catch (...) {
    FreeLarge(block.data, block.capacity);
    throw;
  }
  FreeLarge(block.data, block.capacity);
  LoadBytes(std::move(bytes), reading, path);
}

void Converter::LoadBytes(std::string bytes, Reading reading, std::string path) {
  report_.Clear();
  const size_t loaded = bytes.size();
  decodedEncoding_ = DecodeWideWithMark(bytes);
  decodedWithoutMark_ = false;
  if (decodedEncoding_.empty() && reading == Reading::Repair) {
    decodedEncoding_ = DecodeUnmarkedUtf16(bytes);
    decodedWithoutMark_ = !decodedEncoding_.empty();
  }
  droppedBytes_ = BytesAfterLastCharacter(decodedEncoding_, loaded);
  indata.LoadFromBytes(bytes);
  Loaded(std::move(path));
}

void Converter::Loaded(std::string path) {
  inputHadByteOrderMark = indata.HadByteOrderMark();
  encoding_.reset();
  invalidUtf8_.reset();
  convertedText_ = false;
  inputHadText = indata.Count() > 0;
  inputPath = std::move(path);
}

std::string Converter::NoCuesWarning() const {
  // A missing SAMI body has been reported already: one report is enough.
  if (!inputHadText || lastRead_.missingBody || outdata.Count() >= 3) return {};
  return "Warnung: " + QuoteForMessage(inputPath) + " enthält keine Untertitel.";
}

std::string Converter::MovedToZeroWarning() const {
  if (cuesMovedToZero == 0) return {};
  return "Warnung: " + std::to_string(cuesMovedToZero) +
         (cuesMovedToZero == 1 ? " Untertitel beginnt vor dem Zeitpunkt 0 und wurde auf 0 gesetzt."
                               : " Untertitel beginnen vor dem Zeitpunkt 0 und wurden auf 0 "
                                 "gesetzt.");
}

std::string Converter::ReplacedCharactersWarning() const {
  if (charactersReplaced_ == 0) return {};
  if (InputEncoding().IsUtf8()) {
    return "Warnung: " + std::to_string(charactersReplaced_) +
           (charactersReplaced_ == 1 ? " Byte ist kein gültiges UTF-8 und wurde"
                                     : " Bytes sind kein gültiges UTF-8 und wurden") +
           " als U+FFFD geschrieben.";
  }
  return "Warnung: " + std::to_string(charactersReplaced_) +
         (charactersReplaced_ == 1 ? " Zeichen fehlt" : " Zeichen fehlen") + " im Zeichensatz " +
         InputEncoding().DisplayName() + " und wurde" + (charactersReplaced_ == 1 ? "" : "n") +
         " als '?' geschrieben.";
}

std::optional<FormatCode> Converter::DetectedFormat(Reading reading) const {
  return DetectFormat(indata, reading);
}

void Converter::LiesDatei(Reading reading) {
  outdata.Clear();
  RunReader(reading);
}

void Converter::RunReader(Reading reading) {
  // The loaded file is held already; what the pair's reader and writer take beside it, by
  // their rows, is asked for now: a run beyond what is left is better refused before it
  // starts than the program killed halfway.
  const FormatInfo* source = FindFormat(settings.inputFormat);
  const FormatInfo* target = FindFormat(settings.outputFormat);
  if (source != nullptr && target != nullptr) {
    size_t bytes = 0;
    for (size_t i = 0; i < indata.Count(); ++i) bytes += indata[i].size() + 2;
    EnsureMemoryFor(PeakMemoryOfRun(bytes, *source, *target), availableMemory);
  }
  lastRead_ = ReadResult();
  report_.Clear();
  const bool repairing = reading == Reading::Repair;
  if (repairing && !decodedEncoding_.empty()) {
    report_.Changed(1,
                    std::string(decodedEncoding_) +
                        (decodedWithoutMark_ ? " ohne Byte-Order-Mark" : " mit Byte-Order-Mark") +
                        " als UTF-8 gelesen, die Ausgabe ist UTF-8");
    // Part of a character has no text: it is dropped, and said like every dropped byte.
    if (droppedBytes_ > 0) {
      report_.Changed(std::max<size_t>(indata.Count(), 1),
                      (droppedBytes_ == 1 ? std::string("letztes Byte")
                                          : "letzte " + std::to_string(droppedBytes_) + " Bytes") +
                          " der Datei ausgelassen: kein ganzes " +
                          std::string(decodedEncoding_.substr(0, 6)) + "-Zeichen");
    }
  }
  // The encoding is decided on the whole input, before a reader drops its header lines.
  const FormatInfo* output = FindFormat(settings.outputFormat);
  if (repairing || settings.utf8Output || (output != nullptr && output->text.writesUtf8)) {
    const Encoding& encoding = InputEncoding();
    const bool invalidUtf8 = HoldsInvalidUtf8();
    if (repairing && (!encoding.IsUtf8() || (invalidUtf8 && ConvertsToUtf8()))) {
      report_.Changed(1, encoding.Report());
    }
  }
  const FormatInfo* f = FindFormat(settings.inputFormat);
  if (f == nullptr) return;
  const Retimer retimer(settings);
  ReadContext context{.lines = indata,
                      .cues = outdata,
                      .retimer = retimer,
                      .options = readOptions,
                      .report = repairing ? &report_ : nullptr,
                      .observer = observer,
                      .inputPath = inputPath,
                      .keepDocument = KeepsDocument(settings),
                      .encoding = [this]() -> const Encoding& { return InputEncoding(); }};
  OnSide(FailureSide::Input, [&] {
    try {
      lastRead_ = f->reading.Reader(repairing)(context);
    } catch (const Failure& failure) {
      // A file that no detection rule recognised is read as SubRip, the format a run starts
      // with; its failure alone would not tell the user that the file is no SubRip at all.
      if (!readOptions.namesUnrecognisedFormat || repairing || failure.Line() == 0 ||
          settings.inputFormat != kDefaultInputFormat || DetectFormat(indata, Reading::Strict)) {
        throw;
      }
      throw Failure(failure.Message() + " (Zeile " + std::to_string(failure.Line()) +
                    "); das Format " +
                    (inputPath.empty() ? "" : "der Datei " + QuoteForMessage(inputPath) + " ") +
                    "ist nicht erkannt");
    }
  });
}

void Converter::BuildOutput() {
  convertedText_ = ConvertsToUtf8();
  cuesMovedToZero = 0;
  charactersReplaced_ = 0;
  // outdata is cleared right after the copy, so moving it is the same as copying it.
  temp = std::move(outdata);
  outdata.Clear();
  OutputWriter writer(*this, outdata, lastRead_.document != nullptr && KeepsDocument(settings));
  const size_t n = CueCount(temp);
  outdata.Reserve(outdata.Count() + n * writer.LinesPerCue() + 2);
  for (size_t k = 0; k < n; ++k) {
    writer.Write(CueAt(temp, k));
    ShowWriteProgress(static_cast<int64_t>(3 * (k + 1)));
  }
  writer.Finish(lastRead_.document.get());
  cuesMovedToZero = writer.movedToZero;
  charactersReplaced_ = writer.Replaced();
}

std::string MissingOutputFpsMessage() {
  return "Die Ausgangsframerate fehlt: MicroDVD zählt in Bildern, ohne sie stünde jede Zeit "
         "auf Bild 0";
}

void Converter::CheckOutputFrameRate() const {
  if (CountsFrames(settings.outputFormat) && !settings.outputFpsGiven) {
    throw Failure(MissingOutputFpsMessage(), FailureSide::Output);
  }
}

void Converter::ConvertToFile(const std::string& target, Reading reading) {
  // Before the target is created: a refused run leaves no file behind.
  CheckOutputFrameRate();
  // Decided on the whole input, before the reader drops lines of it.
  convertedText_ = ConvertsToUtf8();
  cuesMovedToZero = 0;
  charactersReplaced_ = 0;
  // The target is opened first, so that the output can go straight into it; a target that
  // cannot be created is reported only after reading and writing, as the save would be.
  std::optional<SafeFileWriter> file;
  std::optional<Failure> createFailure;
  try {
    file.emplace(target);
    if (neverReplace) file->NeverReplace();
    if (WritesByteOrderMark()) file->Write(kUtf8ByteOrderMark);
  } catch (const Failure& f) {
    file.reset();
    createFailure = f;
    createFailure->SetSide(FailureSide::Output);
  }
  FileSink fileSink(file ? &*file : nullptr);
  LineBuffer output;
  output.StreamTo(&fileSink, streamBatchBytes);
  OutputWriter writer(*this, output, KeepsDocument(settings));

  CueSink cueSink(writer);
  outdata.StreamTo(&cueSink, streamBatchBytes);
  {
    StreamGuard guard{outdata};
    RunReader(reading);
    outdata.EndStream();
  }
  OnSide(FailureSide::Output, [&] {
    if (cueSink.failure) throw *cueSink.failure;
    writer.Finish(lastRead_.document.get());
    cuesMovedToZero = writer.movedToZero;
    charactersReplaced_ = writer.Replaced();
    output.EndStream();
    if (fileSink.failure) throw *fileSink.failure;
    if (createFailure) throw *createFailure;
    file->Commit();
  });
}

void Converter::schreibdatei(const std::string& target) {
  OnSide(FailureSide::Output, [&] {
    CheckOutputFrameRate();
    BuildOutput();
    outdata.SaveToFile(target, WritesByteOrderMark(), neverWaitForReader);
  });
}

const Encoding& Converter::InputEncoding() const {
  if (!encoding_) {
    const std::optional<MarkedEncoding> mark = EncodingOfMark(indata[0]);
    if (!decodedEncoding_.empty()) {
      // UTF-16 or UTF-32 decoded while loading: the lines are UTF-8 now.
      encoding_ = Encoding{.name = "UTF-8", .source = Encoding::Source::Mark};
    } else if (mark && mark->name != "UTF-8") {
      encoding_ = Encoding{.name = std::string(mark->name), .source = Encoding::Source::Mark};
    } else if (std::optional<Encoding> declared = DeclaredEncoding();
               declared && !inputHadByteOrderMark && readOptions.encoding.empty()) {
      encoding_ = std::move(*declared);
    } else {
      encoding_ = DecideEncoding(indata, inputHadByteOrderMark, readOptions.encoding);
    }
  }
  return *encoding_;
}

std::optional<Encoding> Converter::DeclaredEncoding() const {
  // By the file's content, not the input format chosen: the window decides the encoding when it
  // loads a file, before it detects the format.
  for (const FormatInfo& f : Formats()) {
    if (f.detection.declaredEncoding == nullptr) continue;
    if (std::optional<Encoding> declared = f.detection.declaredEncoding(indata)) return declared;
  }
  return std::nullopt;
}

bool Converter::ConvertsToUtf8() const {
  const FormatInfo* output = FindFormat(settings.outputFormat);
  const bool wanted = settings.utf8Output || (output != nullptr && output->text.writesUtf8);
  return wanted && (!InputEncoding().IsUtf8() || HoldsInvalidUtf8());
}

bool Converter::HoldsInvalidUtf8() const {
  // Only where the bytes are copied: a reader of Unicode (TTML) decodes them itself, and text
  // decoded from UTF-16 or UTF-32 is valid already.
  const FormatInfo* source = FindFormat(settings.inputFormat);
  if (!InputEncoding().IsUtf8() || !decodedEncoding_.empty() ||
      (source != nullptr && source->text.readsUnicode)) {
    return false;
  }
  // Named or marked, UTF-8 is taken at its word, and detected UTF-8 is valid: the bytes are
  // looked at once per loaded file, as the encoding is decided, before a reader drops lines.
  if (!invalidUtf8_) {
    bool invalid = false;
    if (encoding_->source != Encoding::Source::Utf8) {
      for (size_t i = 0; i < indata.Count() && !invalid; ++i) invalid = !IsValidUtf8(indata[i]);
    }
    invalidUtf8_ = invalid;
  }
  return *invalidUtf8_;
}

bool Converter::WritesByteOrderMark() const {
  if (inputHadByteOrderMark) return true;
  const FormatInfo* output = FindFormat(settings.outputFormat);
  if (output != nullptr && output->text.marksUtf8) return true;
  return output != nullptr && !output->text.writesUtf8 && ConvertsToUtf8();
}

void Converter::ReportProgress(int64_t done, size_t total) const {
  int position = total == 0 ? 0 : static_cast<int>((done * 100) / static_cast<int64_t>(total));
  observer->SetProgress(position);
}

}  // namespace velmora
