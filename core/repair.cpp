/*
 * Reads the loose time fields of the repair reading and keeps the report of what that reading
 * skipped or changed. RepairReport::Add stores at most kMaxRepairReportLines entries with their
 * input lines but counts every one, and Lines and UnnamedLines both render through Prefixed, which
 * ends with a count of the entries not stored. ParseLooseTime takes a sign, two or three digit
 * groups and a fraction, sums them into milliseconds, and flags whether the field had the format's
 * exact form.
 */
#include "core/repair.h"

#include <cstdint>

#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// A run of at most nine digits (so that the sums below stay far inside 64 bits).
bool TakeDigits(std::string_view s, size_t& i, int64_t& value, size_t& digits) {
  value = 0;
  digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    // A tenth digit fails the whole field instead of being cut off; nine digits of hours times
    // 3600000 stay below about 3.6e15.
    if (++digits > 9) return false;
    value = value * 10 + (s[i++] - '0');
  }
  return digits > 0;
}

}  // namespace

void RepairReport::Add(size_t line, std::string text) {
  // Entries past the limit are dropped, but total_ still counts them so that Prefixed can name how
  // many are missing.
  if (first_.size() < kMaxRepairReportLines) first_.push_back({line, std::move(text)});
  ++total_;
}

std::vector<std::string> RepairReport::Lines(std::string_view file) const {
  // Each entry gets the quoted name and a comma, the closing count line the name and a colon;
  // QuoteForMessage shortens and escapes the name.
  return Prefixed("'" + QuoteForMessage(file) + "', ", "'" + QuoteForMessage(file) + "': ");
}

std::vector<std::string> RepairReport::UnnamedLines() const {
  return Prefixed("", "");
}

std::vector<std::string> RepairReport::Prefixed(const std::string& before,
                                                const std::string& beforeRest) const {
  std::vector<std::string> lines;
  for (const Entry& e : first_) {
    lines.push_back(before + "Zeile " + std::to_string(e.line) + ": " + e.text);
  }
  // With 25 entries and the limit of 20, this gives 20 entry lines and then "5 weitere Meldungen".
  if (total_ > first_.size()) {
    const size_t rest = total_ - first_.size();
    lines.push_back(beforeRest + std::to_string(rest) +
                    (rest == 1 ? " weitere Meldung" : " weitere Meldungen"));
  }
  return lines;
}

std::optional<LooseTime> ParseLooseTime(std::string_view field, FractionReading reading,
                                        char separator, size_t fractionDigits) {
  size_t i = 0;
  const bool negative = i < field.size() && field[i] == '-';
  if (negative) ++i;
  int64_t groups[3];
  size_t widths[3];
  size_t n = 0;
  for (;;) {
    // A fourth group fails, and so does a colon with no digits after it ("1:"), as TakeDigits
    // returns false for zero digits.
    if (n == 3 || !TakeDigits(field, i, groups[n], widths[n])) return std::nullopt;
    ++n;
    if (i < field.size() && field[i] == ':') {
      ++i;
      continue;
    }
    break;
  }
  // A lone group such as "12" is not a time.
  if (n < 2) return std::nullopt;
  int64_t fraction = 0;
  size_t fractionWidth = 0;
  char usedSeparator = 0;
  if (i < field.size() && (field[i] == ',' || field[i] == '.')) {
    usedSeparator = field[i++];
    const size_t from = i;
    while (i < field.size() && IsDigit(field[i])) ++i;
    fractionWidth = i - from;
    if (fractionWidth == 0) return std::nullopt;
    std::string_view digits = field.substr(from, fractionWidth);
    // ",77" read as milliseconds is 77; ".77" read as a decimal is 770; ",1234" falls to the
    // decimal branch under either reading and counts as 123.
    if (reading == FractionReading::Milliseconds && fractionWidth <= 3) {
      for (char ch : digits) fraction = fraction * 10 + (ch - '0');
    } else {
      for (size_t k = 0; k < 3; ++k)
        fraction = fraction * 10 + (k < digits.size() ? digits[k] - '0' : 0);
    }
  }
  // Any byte left over, a blank included, rejects the field.
  if (i != field.size()) return std::nullopt;
  const int64_t h = n == 3 ? groups[0] : 0;
  // No group is capped at 59, so "0:90" is 90 s, or 90000 ms.
  const int64_t m = groups[n - 2];
  const int64_t s = groups[n - 1];
  LooseTime t;
  t.ms = ((h * 60 + m) * 60 + s) * 1000 + fraction;
  // Every writer keeps its times in 32 bits: a time beyond that (some 596 hours) is no time.
  if (t.ms > INT32_MAX) return std::nullopt;
  // The sign comes after the range check, so negative times have the same limit.
  if (negative) t.ms = -t.ms;
  // "01:02:03,456" with ',' and 3 is regular; "1:02:03,456" is not, as the hours need two digits;
  // a negative time never is.
  t.regular = !negative && n == 3 && widths[0] >= 2 && widths[1] == 2 && widths[2] == 2 &&
              usedSeparator == separator && fractionWidth == fractionDigits;
  return t;
}

std::string UnreadableTimeLine(std::string_view line) {
  return "Zeitzeile '" + QuoteForMessage(Trim(line)) + "' nicht lesbar, Untertitel ausgelassen";
}

std::string TimeLineReadAs(std::string_view line, std::string_view shown) {
  return "Zeitzeile '" + QuoteForMessage(Trim(line)) + "' gelesen als " + std::string(shown);
}

int64_t ClampedTime(int64_t ms, size_t line, RepairReport& report) {
  if (ms >= 0) return ms;
  // Changed rather than Skipped: the cue stays, and AnySkipped is unaffected.
  report.Changed(line, "negative Zeit auf 0 gesetzt");
  return 0;
}

}  // namespace velmora
