/*
 * Helpers that several readers share: spotting cue-number lines, copying skipped lines into a
 * preamble, wording time errors, and reporting lines of control bytes that the repair reading
 * drops.
 */
#include "core/readerkit.h"

#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

bool IsNumberLine(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty()) return false;
  for (char ch : t) {
    if (!IsDigit(ch)) return false;
  }
  return true;
}

// The caller keeps to within lines.Count(); when from is at least to, nothing is appended.
void AppendLines(std::string& preamble, const LineBuffer& lines, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    preamble.append(lines[i]);
    preamble.append("\r\n");
  }
}

std::string TimeTooLargeMessage(std::string_view asWritten) {
  return "Zeit '" + QuoteForMessage(asWritten) +
         "' ist zu groß: jedes Format fasst höchstens 596:31:23.647";
}

std::string InvalidTimeMessage(std::string_view asWritten) {
  return "'" + QuoteForMessage(asWritten) + "' ist keine gültige Zeit";
}

void ReportControlLines(const LineBuffer& lines, RepairReport& report) {
  for (size_t i = 0; i < lines.Count(); ++i) {
    const std::string_view line = lines[i];
    // A line is reported only if it is non-empty, Trim leaves nothing of it, and it holds some
    // byte besides space and tab.
    if (line.empty() || !Trim(line).empty()) continue;
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    // The report counts lines from 1.
    report.Changed(i + 1, "Zeile aus Steuerzeichen ausgelassen");
  }
}

}  // namespace velmora
