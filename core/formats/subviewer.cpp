#include "core/formats/subviewer.h"

#include <algorithm>

#include "core/cuelist.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

namespace {

std::string ParseSubViewerTime(const Retimer& r, std::string_view line, size_t at) {
  // 0-based offsets of the two-character fields hours, minutes, seconds, hundredths.
  int32_t hours = StrToInt(line.substr(at, 2));
  int32_t minutes = StrToInt(line.substr(at + 3, 2));
  int32_t seconds = StrToInt(line.substr(at + 6, 2));
  int32_t hundredths = StrToInt(line.substr(at + 9, 2));
  int64_t ms = int64_t{hours} * 3600000 + int64_t{minutes} * 60000 + int64_t{seconds} * 1000 +
               int64_t{hundredths} * 10;
  return IntToStr(r.Retime(ms));
}

}  // namespace

int64_t SubViewerTimeGrid(int64_t rounded, long double exact, double /*outputFps*/) {
  // A time before 0 is written as 0 (and counted) either way.
  const std::optional<int64_t> ns = Nanoseconds(exact);
  if (rounded < 0 || !ns || *ns < 0) return rounded;
  const int64_t low = FloorDiv(*ns, 10'000'000) * 10;
  return std::clamp(rounded, low, low + 9);
}

namespace {

void AppendSubViewerTime(std::string& out, int32_t ms) {
  if (ms < 0) ms = 0;
  AppendPadded(out, ms / 3600000, 2);
  out.push_back(':');
  AppendPadded(out, (ms / 60000) % 60, 2);
  out.push_back(':');
  AppendPadded(out, (ms / 1000) % 60, 2);
  out.push_back('.');
  AppendPadded(out, (ms % 1000) / 10, 2);
}

std::optional<LooseTimeLine> ParseLooseSubViewerTimeLine(std::string_view line) {
  std::string_view t = Trim(line);
  const size_t comma = t.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // The fraction is a fraction here: the format counts hundredths, so ".5" is half a second.
  auto start = ParseLooseTime(t.substr(0, comma), FractionReading::Decimal, '.', 2);
  auto end = ParseLooseTime(t.substr(comma + 1), FractionReading::Decimal, '.', 2);
  if (!start || !end) return std::nullopt;
  return LooseTimeLine{*start, *end};
}

// A line that was meant as a time line: a digit or sign first, then ":" and ",".
bool MeantAsTimeLine(std::string_view line) {
  std::string_view t = Trim(line);
  return !t.empty() && ((t[0] >= '0' && t[0] <= '9') || t[0] == '-') &&
         t.find(':') != std::string_view::npos && t.find(',') != std::string_view::npos &&
         t.find(':') < 4;
}

// "00:00:03.83,00:00:06.83": only the separators are looked at.
// Not the reader's IsSubViewerTimeLine: detection checks more separators on purpose.
bool LooksLikeSubViewerTimeLine(std::string_view line) {
  return line.size() >= 23 && line[2] == ':' && line[5] == ':' && line[14] == ':' &&
         line[17] == ':' && line[8] == '.' && line[20] == '.';
}

// The strict reading of the lines after the header: a time line gives a cue's times, every
// other line that is not empty its text, an empty line right after a time line an empty text.
void ReadStrictLines(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  const size_t count = in.Count();
  out.Reserve(count + count / 2);
  size_t lastTimeLine = 0;
  for (size_t j = 0; j < count; ++j) {
    ctx.ShowProgress(static_cast<int64_t>(j));
    std::string_view line = in[j];
    if (IsSubViewerTimeLine(line)) {
      out.AppendLine(ParseSubViewerStart(ctx.retimer, line));
      out.AppendLine(ParseSubViewerEnd(ctx.retimer, line));
      lastTimeLine = j;
    } else if (!line.empty()) {
      if (FindNoCase(line, "[br]") == std::string_view::npos) {
        out.AppendLine(line);
      } else {
        out.AppendLine(ReplaceAllText(line, "[br]", "<br>"));
      }
    } else if (j == lastTimeLine + 1) {
      out.AppendLine({});
    }
  }
}

// The repair reading from the first time line on: blocks of a time line and the text up to
// a blank line or the next time line.
void ReadRepairedBlocks(ReadContext& ctx, size_t from) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  RepairReport& report = *ctx.report;
  const size_t count = in.Count();
  auto isBlank = [&](size_t i) { return Trim(in[i]).empty(); };
  std::string text;
  size_t i = from;
  while (i < count) {
    ctx.ShowProgress(static_cast<int64_t>(i));
    if (isBlank(i)) {
      ++i;
      continue;
    }
    const size_t timeLine = i++;
    const auto times = ParseLooseSubViewerTimeLine(in[timeLine]);
    // The text: every line up to a blank line or the next time line.
    const size_t textFrom = i;
    while (i < count && !isBlank(i) && !IsLooseSubViewerTimeLine(in[i])) ++i;
    if (!times) {
      report.Skipped(timeLine + 1, MeantAsTimeLine(in[timeLine])
                                       ? UnreadableTimeLine(in[timeLine])
                                       : std::string("Text ohne Zeitzeile ausgelassen"));
      continue;
    }
    if (!times->start.regular || !times->end.regular) {
      report.Changed(
          timeLine + 1,
          TimeLineReadAs(in[timeLine], FormatSubViewerTime(IntToStr(times->start.ms)) + "," +
                                           FormatSubViewerTime(IntToStr(times->end.ms)) +
                                           (times->start.ms % 10 != 0 || times->end.ms % 10 != 0
                                                ? " (Tausendstel behalten)"
                                                : "")));
    }
    if (i - textFrom > 1) {
      report.Changed(textFrom + 1, "Text über " + std::to_string(i - textFrom) +
                                       " Zeilen, als ein Untertitel mit Zeilenumbrüchen gelesen");
    }
    text.clear();
    for (size_t k = textFrom; k < i; ++k) {
      if (k > textFrom) text.append("<br>");
      text.append(in[k]);
    }
    const int64_t start = ClampedTime(times->start.ms, timeLine + 1, report);
    const int64_t end = ClampedTime(times->end.ms, timeLine + 1, report);
    out.AppendLine(IntToStr(ctx.retimer.Retime(start)));
    out.AppendLine(IntToStr(ctx.retimer.Retime(end)));
    out.AppendLine(FindNoCase(text, "[br]") == std::string_view::npos
                       ? text
                       : ReplaceAllText(text, "[br]", "<br>"));
  }
}

}  // namespace

bool DetectSubViewer(const LineBuffer& lines) {
  const size_t count = lines.Count();
  for (size_t i = 0; i < count; ++i) {
    if (LooksLikeSubViewerTimeLine(lines[i])) return true;
  }
  return false;
}

bool DetectSubViewerRepaired(const LineBuffer& lines, size_t /*first*/) {
  const size_t count = lines.Count();
  for (size_t i = 0; i < count; ++i) {
    if (IsLooseSubViewerTimeLine(lines[i])) return true;
  }
  return false;
}

bool IsLooseSubViewerTimeLine(std::string_view line) {
  return ParseLooseSubViewerTimeLine(line).has_value();
}

// Looser than detection's LooksLikeSubViewerTimeLine on purpose: keep the two rules apart.
bool IsSubViewerTimeLine(std::string_view line) {
  return line.size() > 22 && line[2] == ':' && line[5] == ':' && line[8] == '.';
}

std::string ParseSubViewerStart(const Retimer& r, std::string_view line) {
  return ParseSubViewerTime(r, line, 0);
}

std::string ParseSubViewerEnd(const Retimer& r, std::string_view line) {
  return ParseSubViewerTime(r, line, 12);
}

std::string FormatSubViewerTime(std::string_view ms) {
  std::string out;
  AppendSubViewerTime(out, StrToInt(ms));
  return out;
}

ReadResult ReadSubViewer(ReadContext& ctx) {
  LineBuffer& in = ctx.lines;
  const bool repairing = ctx.Repairing();
  const auto isTimeLine = repairing ? IsLooseSubViewerTimeLine : IsSubViewerTimeLine;
  ReadResult result;
  size_t f = 0;
  while (f < in.Count() && !isTimeLine(in[f])) ++f;
  if (f == in.Count()) {
    // Without a time line the strict reading reads every line as text; the repair reading
    // finds no cue.
    if (repairing) return result;
    f = 0;
  }
  AppendLines(result.preamble, in, 0, f);
  if (repairing) {
    ReportControlLines(in, *ctx.report);
    ReadRepairedBlocks(ctx, f);
  } else {
    in.DeleteFirst(f);
    ReadStrictLines(ctx);
  }
  return result;
}

void WriteSubViewerCue(WriteContext& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  std::string& line = c.scratch;
  line.clear();
  AppendSubViewerTime(line, StrToInt(cue.start));
  line.push_back(',');
  AppendSubViewerTime(line, StrToInt(cue.end));
  out.AppendLine(line);
  if (FindNoCase(cue.text, "<br>") == std::string_view::npos) {
    out.AppendLine(cue.text);
  } else {
    out.AppendLine(ReplaceAllText(cue.text, "<br>", "[br]"));
  }
}

std::string SubViewerOutputHeader(const std::string& current) {
  return !current.empty() && current[0] == '<' ? std::string() : current;
}

}  // namespace velmora
