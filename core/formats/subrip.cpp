#include "core/formats/subrip.h"

#include <algorithm>
#include <cstring>

#include "core/cuelist.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

namespace {

// The characters a line has at 1-based positions [from, from + length): shorter or empty when
// the line ends inside or before the field.
std::string_view Field(std::string_view line, size_t from, size_t length) {
  if (from > line.size()) return {};
  return line.substr(from - 1, length);
}

int64_t ParseSubRipMs(const Retimer& r, std::string_view line, size_t at, size_t lineNumber = 0) {
  const size_t i = at - 1;
  if (line.size() >= i + 12) {
    // The usual "hh:mm:ss,mmm": nine plain digits need none of the general integer rules.
    const char* p = line.data() + i;
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
    bool plain = true;
    for (int k : kDigits) plain = plain && p[k] >= '0' && p[k] <= '9';
    if (plain) {
      auto two = [p](int k) { return (p[k] - '0') * 10 + (p[k + 1] - '0'); };
      int64_t ms = int64_t{two(0)} * 3600000 + int64_t{two(3)} * 60000 + int64_t{two(6)} * 1000 +
                   int64_t{p[9] - '0'} * 100 + two(10);
      return r.Retime(ms);
    }
  }
  int32_t hours, minutes, seconds, millis;
  try {
    hours = StrToInt(Field(line, at, 2));
    minutes = StrToInt(Field(line, at + 3, 2));
    seconds = StrToInt(Field(line, at + 6, 2));
    millis = StrToInt(Field(line, at + 9, 3));
  } catch (Failure& f) {
    // The message stays the number conversion's; the line is for whoever knows more (a file
    // that no detection rule recognised).
    f.SetLine(lineNumber);
    throw;
  }
  // The fields have at most three characters, so the sum stays well inside 32 bits.
  int64_t ms =
      int64_t{hours} * 3600000 + int64_t{minutes} * 60000 + int64_t{seconds} * 1000 + millis;
  return r.Retime(ms);
}

// Writes hh:mm:ss,mmm at p and returns the end.
char* PutSubRipTime(char* p, int32_t ms) {
  return PutClockTime(p, ms, ',');
}

// The arrows of time lines that editors and hand typing damaged: spaced, short, and a dash
// typed as an em dash (UTF-8 and Windows-1252). The right one is tried first.
constexpr std::string_view kArrows[] = {"-->",           "- ->",  "-- >", "- >",
                                        "\xE2\x80\x94>", "\x97>", "->"};

// The times of a time line as the repair reading reads it.
struct SubRipTimes {
  LooseTime start;
  std::optional<LooseTime> end;  // none written: the cue ends when the next begins
  bool damagedArrow = false;
};

// "start --> end", blanks around either time allowed; whatever follows the end time after a
// blank (positions such as "X1:40 X2:600") is not part of it.
std::optional<SubRipTimes> ParseLooseSubRipTimeLine(std::string_view line) {
  for (std::string_view arrow : kArrows) {
    const size_t at = line.find(arrow);
    if (at == std::string_view::npos) continue;
    std::string_view left = Trim(line.substr(0, at));
    std::string_view right = Trim(line.substr(at + arrow.size()));
    size_t blank = 0;
    while (blank < right.size() && static_cast<unsigned char>(right[blank]) > ' ') ++blank;
    right = right.substr(0, blank);
    // The common players read the digits after the seconds as milliseconds, however many.
    auto start = ParseLooseTime(left, FractionReading::Milliseconds, ',', 3);
    if (!start) return std::nullopt;
    SubRipTimes times{.start = *start, .end = std::nullopt, .damagedArrow = arrow != kArrows[0]};
    if (!right.empty()) {
      times.end = ParseLooseTime(right, FractionReading::Milliseconds, ',', 3);
      if (!times.end) return std::nullopt;
    }
    return times;
  }
  return std::nullopt;
}

std::string ShownSubRipTime(int64_t ms) {
  char text[32];
  const bool negative = ms < 0;
  std::string shown(text, PutSubRipTime(text, static_cast<int32_t>(negative ? -ms : ms)));
  return negative ? "-" + shown : shown;
}

}  // namespace

bool IsLooseSubRipTimeLine(std::string_view line) {
  const auto times = ParseLooseSubRipTimeLine(line);
  return times && times->end;
}

bool DetectSubRip(const LineBuffer& lines) {
  const std::string_view l0 = lines[0];
  // 29 is the length of "00:03:30,292 --> 00:03:31,771".
  return !l0.empty() && l0[0] == '1' && lines[1].size() == 29;
}

bool DetectSubRipRepaired(const LineBuffer& lines, size_t first) {
  const std::string_view l0 = Trim(lines[first]);
  if (IsLooseSubRipTimeLine(l0)) return true;
  if (!IsNumberLine(l0)) return false;
  size_t next = first + 1;
  while (next < lines.Count() && Trim(lines[next]).empty()) ++next;
  return IsLooseSubRipTimeLine(lines[next]);
}

std::string ParseSubRipStart(const Retimer& r, std::string_view line) {
  return IntToStr(ParseSubRipMs(r, line, 1));
}

std::string ParseSubRipEnd(const Retimer& r, std::string_view line) {
  return IntToStr(ParseSubRipMs(r, line, 18));
}

std::string FormatSubRipTime(std::string_view ms) {
  char text[32];
  return std::string(text, PutSubRipTime(text, StrToInt(ms)));
}

ReadResult ReadSubRip(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  const Retimer& r = ctx.retimer;
  const size_t count = in.Count();
  out.Reserve(count);
  std::string text;
  char number[24];
  size_t t = 1;
  for (;;) {
    ctx.ShowProgress(static_cast<int64_t>(t));
    std::string_view timeLine = in[t];
    out.AppendLine(IntToChars(number, ParseSubRipMs(r, timeLine, 1, t + 1)));
    out.AppendLine(IntToChars(number, ParseSubRipMs(r, timeLine, 18, t + 1)));
    size_t e = t + 1;
    if (in[e].empty() || in[e + 1].empty()) {
      // No text line or a single one, the common cases: nothing to join.
      out.AppendLine(in[e]);
      if (!in[e].empty()) ++e;
    } else {
      text.clear();
      for (; e < count && !in[e].empty(); ++e) {
        if (e > t + 1) text.append("<br>");
        text.append(in[e]);
      }
      out.AppendLine(text);
    }
    while (e < count && in[e].empty()) ++e;
    // A number line needs a time line after it.
    if (e + 1 >= count) break;
    t = e + 1;
  }
  return {};
}

namespace {

// The lines of a file as the repair reading sorts them.
class RepairedSubRipLines {
 public:
  explicit RepairedSubRipLines(const LineBuffer& in) : in_(in), count_(in.Count()) {}

  // A line with the arrow, or one with a damaged arrow that reads as a time line: text such
  // as "A -> B" stays text.
  bool IsTimeLine(size_t i) const {
    const std::string_view line = in_[i];
    if (line.find("-->") != std::string_view::npos) return true;
    return line.find('>') != std::string_view::npos && ParseLooseSubRipTimeLine(line).has_value();
  }
  bool IsBlank(size_t i) const { return Trim(in_[i]).empty(); }
  // A cue starts at its number line or, without one, at its time line.
  bool StartsCue(size_t i) const {
    return IsTimeLine(i) || (IsNumberLine(in_[i]) && i + 1 < count_ && IsTimeLine(i + 1));
  }

  // Takes a cue's text, from i to the next cue, into text; returns where it ended. A blank
  // line followed by more text that starts no cue (and no number) is a blank line inside the
  // text, as some editors write it.
  size_t TakeText(size_t i, std::string& text, RepairReport& report) const {
    text.clear();
    size_t textLines = 0;
    auto takeBlock = [&] {
      for (; i < count_ && !IsBlank(i) && !StartsCue(i); ++i) {
        if (textLines++ > 0) text.append("<br>");
        text.append(in_[i]);
      }
    };
    takeBlock();
    for (;;) {
      size_t j = i;
      while (j < count_ && IsBlank(j)) ++j;
      if (j == i || j >= count_ || StartsCue(j) || IsNumberLine(in_[j])) break;
      report.Changed(i + 1, "Leerzeile im Text ausgelassen");
      i = j;
      takeBlock();
    }
    return i;
  }

 private:
  const LineBuffer& in_;
  const size_t count_;
};

}  // namespace

ReadResult ReadSubRipRepaired(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  RepairReport& report = *ctx.report;
  ReportControlLines(in, report);
  const size_t count = in.Count();
  const RepairedSubRipLines lines(in);
  // A cue whose time line has no end waits for the next cue's start.
  struct Waiting {
    int64_t start;
    std::string text;
    size_t line;
  };
  std::optional<Waiting> waiting;
  char number[24];
  auto append = [&](int64_t start, int64_t end, std::string_view text) {
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(start)));
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(end)));
    out.AppendLine(text);
  };
  auto endWaiting = [&](std::optional<int64_t> nextStart) {
    if (!waiting) return;
    const int64_t end = nextStart ? *nextStart : waiting->start + kLastCueWithoutEndMs;
    report.Changed(
        waiting->line,
        TimeLineReadAs(in[waiting->line - 1],
                       ShownSubRipTime(waiting->start) + " --> " + ShownSubRipTime(end)) +
            (nextStart ? std::string(", ohne Endzeit: endet, wo der nächste beginnt")
                       : ", ohne Endzeit: " + std::to_string(kLastCueWithoutEndMs / 1000) +
                             " Sekunden lang gezeigt"));
    append(waiting->start, end, waiting->text);
    waiting.reset();
  };
  std::string text;
  size_t i = 0;
  while (i < count) {
    ctx.ShowProgress(static_cast<int64_t>(i));
    if (lines.IsBlank(i)) {
      ++i;
      continue;
    }
    if (!lines.IsTimeLine(i)) {
      if (lines.StartsCue(i)) {
        ++i;  // the number: the output numbers its cues afresh
        continue;
      }
      // A number without a time line, or text outside any cue: a cue nobody can time.
      report.Skipped(i + 1, "Untertitel ohne Zeitzeile ausgelassen");
      while (i < count && !lines.IsBlank(i) && !lines.StartsCue(i)) ++i;
      continue;
    }
    const size_t timeLine = i++;
    i = lines.TakeText(i, text, report);
    const std::string_view line = in[timeLine];
    const auto times = ParseLooseSubRipTimeLine(line);
    if (!times) {
      report.Skipped(timeLine + 1, UnreadableTimeLine(line));
      continue;
    }
    // A cue waiting for its end is said first, its line came first.
    endWaiting(std::max<int64_t>(times->start.ms, 0));
    if (times->end && (!times->start.regular || !times->end->regular || times->damagedArrow)) {
      report.Changed(timeLine + 1, TimeLineReadAs(line, ShownSubRipTime(times->start.ms) + " --> " +
                                                            ShownSubRipTime(times->end->ms)));
    }
    const int64_t start = ClampedTime(times->start.ms, timeLine + 1, report);
    if (!times->end) {
      waiting = Waiting{start, text, timeLine + 1};
      continue;
    }
    append(start, ClampedTime(times->end->ms, timeLine + 1, report), text);
  }
  endWaiting(std::nullopt);
  return {};
}

void WriteSubRipCue(WriteContext& /*c*/, LineBuffer& out, size_t k, const Cue& cue) {
  char number[24];
  char line[64];  // two times of at most 13 characters and the arrow
  char* p = PutSubRipTime(line, StrToInt(cue.start));
  std::memcpy(p, " --> ", 5);
  p = PutSubRipTime(p + 5, StrToInt(cue.end));
  out.AppendLine(IntToChars(number, static_cast<int64_t>(k + 1)));
  out.AppendLine(std::string_view(line, static_cast<size_t>(p - line)));
  AppendTextLines(out, cue.text, [](std::string_view line) { return Trim(line).empty(); });
  out.AppendLine({});
}

}  // namespace velmora
