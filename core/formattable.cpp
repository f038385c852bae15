#include "core/formattable.h"

#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/substation.h"
#include "core/formats/subviewer.h"
#include "core/formats/ttml.h"
#include "core/formats/webvtt.h"
#include "core/text.h"
// A program may build the table with rows of its own after these (the test of what a new
// format costs): the header that defines them and VELMORA_EXTRA_ROWS, which lists them.
#ifdef VELMORA_EXTRA_ROWS_HEADER
#include VELMORA_EXTRA_ROWS_HEADER
#else
#define VELMORA_EXTRA_ROWS
#endif

namespace velmora {

namespace {

// The one list of formats. Its order is the order of the codes, of the window's buttons and of
// the dialogs' filter entries; each row is defined in its format's header.
constexpr FormatInfo kFormats[] = {kSubRipFormat, kSubViewerFormat,  kMicroDvdFormat,
                                   kSamiFormat,   kWebVttFormat,     kSubStationFormat,
                                   kTtmlFormat,   VELMORA_EXTRA_ROWS};

constexpr bool CodesInOrder() {
  int32_t expected = 1;
  for (const FormatInfo& f : kFormats) {
    if (f.code != expected++) return false;
  }
  return true;
}
static_assert(CodesInOrder(), "format codes are 1 to n in table order");

constexpr std::string_view kTextFilesFilter = "Textdateien (*.txt)|*.txt";
constexpr std::string_view kLanguageFilesFilter = "Sprachdateien (*.lng)|*.lng";
constexpr std::string_view kAllFilesFilter = "Alle Dateien (*.*)|*.*";

std::string FilterOfFormatsAnd(std::initializer_list<std::string_view> others) {
  std::string filter;
  auto add = [&filter](std::string_view entry) {
    if (!filter.empty()) filter += '|';
    filter += entry;
  };
  for (const FormatInfo& f : kFormats) add(f.identity.filter);
  for (std::string_view entry : others) add(entry);
  return filter;
}

}  // namespace

size_t PeakMemoryOfRun(size_t fileBytes, const FormatInfo& input, const FormatInfo& output) {
  // The staging blocks of a streamed run, a parser's and a code converter's tables, the line
  // buffers' blocks rounded up to huge pages: some megabytes whatever the file.
  constexpr size_t kEveryRun = size_t{16} << 20;
  const long double perByte = input.reading.peakPerByte + output.writing.peakPerByte;
  const long double bytes = static_cast<long double>(fileBytes) * perByte;
  if (bytes >= static_cast<long double>(SIZE_MAX - kEveryRun)) return SIZE_MAX;
  return kEveryRun + static_cast<size_t>(bytes);
}

std::span<const FormatInfo> Formats() {
  return kFormats;
}

const FormatInfo* FindFormat(int32_t code) {
  for (const FormatInfo& f : kFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

std::optional<FormatCode> FormatForKey(std::string_view key) {
  for (const FormatInfo& f : kFormats) {
    if (EqualsNoCase(key, f.identity.key)) return f.code;
  }
  return std::nullopt;
}

std::string_view FormatKey(int32_t code) {
  const FormatInfo* f = FindFormat(code);
  return f ? f->identity.key : std::string_view{};
}

bool CountsFrames(int32_t code) {
  const FormatInfo* f = FindFormat(code);
  return f && f->identity.countsFrames;
}

void ChooseOutputFormat(ConversionSettings& settings, FormatCode code) {
  settings.outputFormat = code;
  const FormatInfo* f = FindFormat(code);
  // A header of another format's own kind would be written as text ahead of the cues.
  if (f != nullptr && f->writing.header) {
    for (const FormatInfo& other : kFormats) {
      if (&other != f && other.writing.ownsHeader != nullptr &&
          other.writing.ownsHeader(settings.outputHeader)) {
        settings.outputHeader.clear();
      }
    }
  }
  if (f != nullptr && f->writing.outputHeader != nullptr) {
    settings.outputHeader = f->writing.outputHeader(settings.outputHeader);
  }
}

std::string_view SaveFilter() {
  static const std::string filter = FilterOfFormatsAnd({kTextFilesFilter, kAllFilesFilter});
  return filter;
}

std::string_view OpenFilter() {
  static const std::string filter =
      FilterOfFormatsAnd({kTextFilesFilter, kLanguageFilesFilter, kAllFilesFilter});
  return filter;
}

int LanguageFilterIndex() {
  return static_cast<int>(std::size(kFormats)) + 2;
}

}  // namespace velmora
