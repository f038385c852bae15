#include "core/converter.h"

#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// The formats in code order: one reader and one writer each.
struct FormatHandlers {
  int32_t code;
  void (*read)(Converter&);
  void (*write)(Converter&);
};

constexpr FormatHandlers kFormats[] = {
    {kSubRip, ReadSubRip, WriteSubRip},
    {kSubViewer, ReadSubViewer, WriteSubViewer},
    {kMicroDvd, ReadMicroDvd, WriteMicroDvd},
    {kSami, ReadSami, WriteSami},
};

const FormatHandlers* HandlersFor(int32_t code) {
  for (const auto& f : kFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

}  // namespace

void Converter::LoadInput(const std::string& path) {
  indata.LoadFromFile(path);
  inputHadByteOrderMark = indata.HadByteOrderMark();
  inputHadText = indata.Count() > 0;
  inputPath = path;
}

std::string Converter::NoCuesWarning() const {
  if (!inputHadText || outdata.Count() >= 3) return {};
  return "Warnung: " + QuoteForMessage(inputPath) + " enthält keine Untertitel.";
}

void Converter::LiesDatei() {
  outdata.Clear();
  settings.inputPreamble.clear();
  if (const auto* f = HandlersFor(settings.inputFormat)) f->read(*this);
}

void Converter::BuildOutput() {
  // outdata is cleared right after the copy, so moving it is the same as copying it.
  temp = std::move(outdata);
  outdata.Clear();
  if (const auto* f = HandlersFor(settings.outputFormat)) f->write(*this);
}

void Converter::schreibdatei(const std::string& target) {
  BuildOutput();
  outdata.SaveToFile(target, inputHadByteOrderMark);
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
