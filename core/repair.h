#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/linebuffer.h"
#include "core/settings.h"

namespace velmora {

// The repair reading: files from the wild read for what a person sees in them. It lives beside
// the strict readers (each format file has its repaired reader, FormatInfo::readRepaired) and
// shares their pieces; what it skipped or read differently goes into a RepairReport.

// What the repair reading skipped or changed, each piece with its 1-based input line.
class RepairReport {
 public:
  void Clear() { *this = RepairReport(); }
  // A piece read other than the format's rule says; its cue is still there.
  void Changed(size_t line, std::string text) { Add(line, std::move(text)); }
  // A piece left out: the run ends with status 1, the file is still written.
  void Skipped(size_t line, std::string text) {
    skipped_ = true;
    Add(line, std::move(text));
  }
  bool AnySkipped() const { return skipped_; }
  bool Empty() const { return total_ == 0; }
  // The report as the user sees it, one line a piece: "'film.srt', Zeile 77: ...", at most
  // kMaxRepairReportLines, then one line with the count of the rest.
  std::vector<std::string> Lines(std::string_view file) const;

 private:
  void Add(size_t line, std::string text);
  struct Entry {
    size_t line;
    std::string text;
  };
  std::vector<Entry> first_;
  size_t total_ = 0;
  bool skipped_ = false;
};

inline constexpr size_t kMaxRepairReportLines = 20;

// How the digits after the seconds are read: as a count of milliseconds whatever their number
// (",77" is 77 ms), or as a decimal fraction of a second (".77" is 770 ms). Either way only
// the first three digits of a longer fraction count, as tenths, hundredths and thousandths.
enum class FractionReading { Milliseconds, Decimal };

// A time field as files from the wild write it: an optional "-", two or three groups of digits
// joined by ":" (h:m:s or m:s, any number of digits each), then optionally "," or "." and
// the fraction. Nothing else, not even blanks.
struct LooseTime {
  int64_t ms = 0;  // below zero for a negative time
  // Exactly the format's own form: hh:mm:ss, then the separator and the number of fraction
  // digits the caller names.
  bool regular = false;
};
std::optional<LooseTime> ParseLooseTime(std::string_view field, FractionReading reading,
                                        char separator, size_t fractionDigits);

// A time below zero becomes zero, as the formats have no negative form; the report says so.
int64_t ClampedTime(int64_t ms, size_t line, RepairReport& report);

// A file's bytes for the repair reading: UTF-16 with a byte-order mark (little or big endian)
// becomes UTF-8 with a UTF-8 mark, so that the output is UTF-8 with a mark. Returns the name
// of the encoding decoded ("UTF-16 LE", "UTF-16 BE"), or empty when the bytes stay as they are.
std::string_view DecodeUtf16WithMark(std::string& bytes);

// Detection for the repair reading: the strict rules first, then by content past leading blank
// lines (a first number other than 1, time lines with "." or ",", one- or two-digit hours,
// SubViewer look-alikes). Nothing when the file is none of the formats.
std::optional<FormatCode> DetectFormatRepaired(const LineBuffer& lines);

// "Das Format der Datei 'x' ist nicht erkannt": a file the repair reading cannot place.
std::string UnknownFormatMessage(std::string_view path);

}  // namespace velmora
