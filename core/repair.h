#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The same without the file's name ("Zeile 77: ..."), for a front end that puts the name
  // before every line of a file itself (a batch).
  std::vector<std::string> UnnamedLines() const;

 private:
  void Add(size_t line, std::string text);
  std::vector<std::string> Prefixed(const std::string& before, const std::string& beforeRest) const;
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
// The two times of a time line.
struct LooseTimeLine {
  LooseTime start;
  LooseTime end;
};

// A time below zero becomes zero, as the formats have no negative form; the report says so.
int64_t ClampedTime(int64_t ms, size_t line, RepairReport& report);

// The report's words for a time line: one that cannot be read (its cue is left out), and one
// read other than the format writes it, with the times as the format writes them.
std::string UnreadableTimeLine(std::string_view line);
std::string TimeLineReadAs(std::string_view line, std::string_view shown);

}  // namespace velmora
