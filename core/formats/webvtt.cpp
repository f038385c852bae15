#include "core/formats/webvtt.h"

#include <cstring>

#include "core/cuelist.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr std::string_view kArrow = "-->";

bool IsDigits(std::string_view s) {
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return !s.empty();
}

// A block that begins with one of these words (alone or followed by a blank) holds no cue.
bool IsOtherBlock(std::string_view line) {
  for (std::string_view word : {"NOTE", "STYLE", "REGION"}) {
    if (line.starts_with(word) &&
        (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t')) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void ThrowBadTime(std::string_view time) {
  throw Failure("'" + QuoteForMessage(time) + "' ist keine gültige Zeit");
}

// "[h:]mm:ss.ttt" in milliseconds. Hours may have one digit or many (up to nine, so that no
// product overflows); minutes and seconds have two, the fraction three.
int64_t ParseWebVttTime(std::string_view time) {
  const size_t dot = time.rfind('.');
  if (dot == std::string_view::npos || !IsDigits(time.substr(dot + 1)) || time.size() - dot != 4) {
    ThrowBadTime(time);
  }
  std::string_view clock = time.substr(0, dot);
  int64_t hours = 0;
  if (clock.size() > 5) {
    const size_t colon = clock.size() - 6;
    std::string_view h = clock.substr(0, colon);
    if (clock[colon] != ':' || !IsDigits(h) || h.size() > 9) ThrowBadTime(time);
    for (char ch : h) hours = hours * 10 + (ch - '0');
    clock = clock.substr(colon + 1);
  }
  if (clock.size() != 5 || clock[2] != ':' || !IsDigits(clock.substr(0, 2)) ||
      !IsDigits(clock.substr(3))) {
    ThrowBadTime(time);
  }
  auto two = [](std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); };
  const std::string_view millis = time.substr(dot + 1);
  return hours * 3600000 + two(clock) * 60000 + two(clock.substr(3)) * 1000 +
         (millis[0] - '0') * 100 + two(millis.substr(1));
}

// The time after the arrow ends at the first blank; what follows are the cue's settings.
void ParseTimeLine(const Retimer& r, std::string_view line, int64_t& start, int64_t& end) {
  const size_t arrow = line.find(kArrow);
  if (arrow == std::string_view::npos) ThrowBadTime(line);
  std::string_view rest = line.substr(arrow + kArrow.size());
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  start = r.Retime(ParseWebVttTime(Trim(line.substr(0, arrow))));
  end = r.Retime(ParseWebVttTime(rest.substr(0, rest.find_first_of(" \t"))));
}

// Whether a tag's inside ("c.loud", "/v", "00:01.500") is markup only WebVTT knows.
bool IsWebVttOnlyTag(std::string_view tag) {
  if (!tag.empty() && tag[0] >= '0' && tag[0] <= '9') {
    return tag.find_first_not_of("0123456789:.") == std::string_view::npos;
  }
  if (tag.starts_with('/')) tag.remove_prefix(1);
  for (std::string_view name : {"c", "v", "lang", "ruby", "rt"}) {
    if (tag.starts_with(name) && (tag.size() == name.size() || tag[name.size()] == '.' ||
                                  tag[name.size()] == ' ' || tag[name.size()] == '\t')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool DetectWebVtt(const LineBuffer& lines) {
  return lines[0].starts_with(kWebVttSignature);
}

bool DetectWebVttRepaired(const LineBuffer& lines, size_t first) {
  return Trim(lines[first]).starts_with(kWebVttSignature);
}

// The strict reading fails on a time line it cannot read, the repair reading leaves that cue
// out, says so and reads on.
ReadResult ReadWebVtt(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  RepairReport* report = ctx.report;
  const size_t count = in.Count();
  ReadResult result;
  size_t i = 0;
  // The header runs to the first blank line. A time line ends it too, so that a file which
  // lacks that blank line loses no cue. Without the signature there is no header.
  if (count > 0 && in[0].starts_with(kWebVttSignature)) {
    do {
      ++i;
    } while (i < count && !in[i].empty() && in[i].find(kArrow) == std::string_view::npos);
    AppendLines(result.preamble, in, 0, i);
  }
  out.Reserve(count);
  std::string text;
  char number[24];
  while (i < count) {
    ctx.ShowProgress(static_cast<int64_t>(i));
    if (in[i].empty()) {
      ++i;
      continue;
    }
    if (IsOtherBlock(in[i])) {
      while (i < count && !in[i].empty()) ++i;
      continue;
    }
    // An identifier line may stand before the time line.
    const size_t t = in[i].find(kArrow) == std::string_view::npos && i + 1 < count ? i + 1 : i;
    const size_t timeLine = in[t].empty() ? i : t;
    int64_t start = 0, end = 0;
    if (report == nullptr) {
      ParseTimeLine(ctx.retimer, in[timeLine], start, end);
    } else {
      try {
        ParseTimeLine(ctx.retimer, in[timeLine], start, end);
      } catch (const Failure&) {
        // Caught on purpose: the repair reading reports the cue and goes on with the next block.
        report->Skipped(timeLine + 1, UnreadableTimeLine(in[timeLine]));
        while (i < count && !in[i].empty()) ++i;
        continue;
      }
      start = ClampedTime(start, timeLine + 1, *report);
      end = ClampedTime(end, timeLine + 1, *report);
    }
    out.AppendLine(IntToChars(number, start));
    out.AppendLine(IntToChars(number, end));
    // The text ends at a blank line, or where the next cue's time line follows without one.
    text.clear();
    for (i = t + 1; i < count && !in[i].empty() && in[i].find(kArrow) == std::string_view::npos;
         ++i) {
      if (i > t + 1) text.append("<br>");
      text.append(in[i]);
    }
    out.AppendLine(text);
  }
  return result;
}

void WriteWebVttHead(const std::string& header, LineBuffer& out) {
  out.AppendLine(kWebVttSignature);
  // A blank line would end the header early and make blocks of the rest, so none is written;
  // the header editor's lines may end in CR LF, LF or CR.
  std::string_view rest = header;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) out.AppendLine(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + (rest.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  out.AppendLine({});
}

void WriteWebVttCue(Converter& /*c*/, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  char line[64];  // two times of at most 14 characters and the arrow
  char* p = PutClockTime(line, StrToInt(cue.start), '.');
  std::memcpy(p, " --> ", 5);
  p = PutClockTime(p + 5, StrToInt(cue.end), '.');
  out.AppendLine(std::string_view(line, static_cast<size_t>(p - line)));
  AppendTextLines(
      out, cue.text, [](std::string_view line) { return line.empty(); },
      [](std::string_view line, LineBuffer& lines) {
        // An arrow would make the line a time line: the next cue's, or a broken one.
        if (line.find(kArrow) == std::string_view::npos) {
          lines.AppendLine(line);
        } else {
          lines.AppendLine(ReplaceAllText(line, kArrow, "--&gt;"));
        }
      });
  out.AppendLine({});
}

std::string WebVttOutputHeader(const std::string& current) {
  return !current.empty() && current[0] == '<' ? std::string() : current;
}

std::string WebVttTextForOtherFormats(std::string_view text) {
  std::string result;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find('<', pos);
    const size_t close = open == std::string_view::npos ? open : text.find('>', open);
    if (close == std::string_view::npos) break;
    if (IsWebVttOnlyTag(text.substr(open + 1, close - open - 1))) {
      result.append(text.substr(pos, open - pos));
    } else {
      result.append(text.substr(pos, close + 1 - pos));
    }
    pos = close + 1;
  }
  result.append(text.substr(pos));
  return result;
}

}  // namespace velmora
