#include "core/formats/webvtt.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "core/cuelist.h"
#include "core/cuetext.h"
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

// Minutes or seconds of 60 and more: browsers drop the cue, a player that added them up would
// show it an hour or a minute later than the others.
std::string SixtyMessage(std::string_view asWritten) {
  return "Zeit '" + QuoteForMessage(asWritten) +
         "' ist ungültig: Minuten und Sekunden gehen nur bis 59";
}

[[noreturn]] void ThrowBadTime(std::string_view time) {
  throw Failure(InvalidTimeMessage(time));
}

// "[h:]mm:ss.ttt" in milliseconds. Hours may have one digit or many; minutes and seconds have
// two, below 60, the fraction three. A time beyond what every writer can write, and one with 60
// minutes or seconds, fail with their own words; lineNumber counts from 1.
int64_t ParseWebVttTime(std::string_view time, size_t lineNumber) {
  const size_t dot = time.rfind('.');
  if (dot == std::string_view::npos || !IsDigits(time.substr(dot + 1)) || time.size() - dot != 4) {
    ThrowBadTime(time);
  }
  std::string_view clock = time.substr(0, dot);
  int64_t hours = 0;
  if (clock.size() > 5) {
    const size_t colon = clock.size() - 6;
    std::string_view h = clock.substr(0, colon);
    if (clock[colon] != ':' || !IsDigits(h)) ThrowBadTime(time);
    // Past a million hours the time is too large whatever the digits: no product overflows.
    for (char ch : h) hours = std::min<int64_t>(hours * 10 + (ch - '0'), 1000000);
    clock = clock.substr(colon + 1);
  }
  if (clock.size() != 5 || clock[2] != ':' || !IsDigits(clock.substr(0, 2)) ||
      !IsDigits(clock.substr(3))) {
    ThrowBadTime(time);
  }
  auto two = [](std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); };
  if (two(clock) > 59 || two(clock.substr(3)) > 59) {
    throw Failure("Zeile " + std::to_string(lineNumber) + ": " + SixtyMessage(time));
  }
  const std::string_view millis = time.substr(dot + 1);
  const int64_t ms = hours * 3600000 + int64_t{two(clock)} * 60000 +
                     int64_t{two(clock.substr(3))} * 1000 + int64_t{millis[0] - '0'} * 100 +
                     two(millis.substr(1));
  if (ms > kLargestTimeMs) throw Failure(TimeTooLargeMessage(time));
  return ms;
}

// The time after the arrow ends at the first blank; what follows are the cue's settings.
void ParseTimeLine(const Retimer& r, std::string_view line, size_t lineNumber, int64_t& start,
                   int64_t& end) {
  const size_t arrow = line.find(kArrow);
  if (arrow == std::string_view::npos) ThrowBadTime(line);
  std::string_view rest = line.substr(arrow + kArrow.size());
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  start = r.Retime(ParseWebVttTime(Trim(line.substr(0, arrow)), lineNumber));
  end = r.Retime(ParseWebVttTime(rest.substr(0, rest.find_first_of(" \t")), lineNumber));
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

// Whether every "<" of a text starts a "<br>": most cues have no other tag.
bool OnlyBreaks(std::string_view text) {
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (!EqualsNoCase(text.substr(at, 4), "<br>")) return false;
  }
  return true;
}

std::string WithoutWebVttOnlyTags(std::string_view text) {
  if (OnlyBreaks(text)) return std::string(text);
  std::string result;
  CueTextTokenizer tokens(text, CueTagStart::AnyCharacter);
  for (CueToken token; tokens.Next(token);) {
    if (token.kind == CueToken::Kind::Text || !IsWebVttOnlyTag(token.inside)) {
      result.append(token.source);
    }
  }
  return result;
}

}  // namespace

bool DetectWebVtt(const LineBuffer& lines) {
  return lines[0].starts_with(kWebVttSignature);
}

bool DetectWebVttRepaired(const LineBuffer& lines, size_t first) {
  return Trim(lines[first]).starts_with(kWebVttSignature);
}

// A block of the strict reading ends at a blank line, and also where a time line starts the
// next cue without one: a NOTE, STYLE or REGION block or a cue's text never swallows a cue.
ReadResult ReadWebVtt(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  const size_t count = in.Count();
  ReadResult result;
  size_t i = 0;
  auto hasArrow = [&in](size_t k) { return in[k].find(kArrow) != std::string_view::npos; };
  // The header runs to the first blank line or the first time line. Without the signature there
  // is no header.
  if (count > 0 && in[0].starts_with(kWebVttSignature)) {
    do {
      ++i;
    } while (i < count && !in[i].empty() && !hasArrow(i));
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
      do {
        ++i;
      } while (i < count && !in[i].empty() && !hasArrow(i));
      continue;
    }
    // An identifier line may stand before the time line.
    const size_t t = !hasArrow(i) && i + 1 < count ? i + 1 : i;
    const size_t timeLine = in[t].empty() ? i : t;
    int64_t start = 0, end = 0;
    ParseTimeLine(ctx.retimer, in[timeLine], timeLine + 1, start, end);
    out.AppendLine(IntToChars(number, start));
    out.AppendLine(IntToChars(number, end));
    text.clear();
    for (i = t + 1; i < count && !in[i].empty() && !hasArrow(i); ++i) {
      if (i > t + 1) text.append("<br>");
      text.append(in[i]);
    }
    out.AppendLine(text);
  }
  return result;
}

namespace {

bool IsWebVttSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\f' || ch == '\r' || ch == '\n';
}

// A timestamp as browsers collect it at s[at]: "mm:ss.ttt" or "h...:mm:ss.ttt", minutes and
// seconds below 60 (sixty is set when they were not). On success at is past it; the time may
// still be too large.
std::optional<int64_t> CollectTimestamp(std::string_view s, size_t& at, bool& sixty) {
  auto digits = [&](int64_t& value) {
    const size_t from = at;
    value = 0;
    for (; at < s.size() && IsDigit(s[at]); ++at) {
      value = std::min<int64_t>(value * 10 + (s[at] - '0'), 1000000000000);
    }
    return at - from;
  };
  int64_t first = 0, second = 0, third = 0, fraction = 0;
  const size_t firstDigits = digits(first);
  if (firstDigits == 0) return std::nullopt;
  const bool hours = firstDigits != 2 || first > 59;
  if (at >= s.size() || s[at] != ':' || (++at, digits(second)) != 2) return std::nullopt;
  int64_t h = 0, m = first, sec = second;
  if (hours || (at < s.size() && s[at] == ':')) {
    if (at >= s.size() || s[at] != ':' || (++at, digits(third)) != 2) return std::nullopt;
    h = first;
    m = second;
    sec = third;
  }
  if (at >= s.size() || s[at] != '.' || (++at, digits(fraction)) != 3) return std::nullopt;
  if (m > 59 || sec > 59) {
    sixty = true;
    return std::nullopt;
  }
  return std::min<int64_t>(h, 1000000) * 3600000 + m * 60000 + sec * 1000 + fraction;
}

// What the repair reading makes of a time line.
struct RepairedTimes {
  int64_t start = 0;
  int64_t end = 0;
  std::string_view tooLarge;  // a time beyond kLargestTimeMs, as written
  std::string_view sixty;     // a time with 60 minutes or seconds or more, as written
};

// A time line as browsers read it: blanks, a timestamp, blanks, the arrow, blanks, a
// timestamp; the rest are the cue's settings.
std::optional<RepairedTimes> CollectTimeLine(std::string_view line) {
  size_t at = 0;
  auto skipSpaces = [&] {
    while (at < line.size() && IsWebVttSpace(line[at])) ++at;
  };
  RepairedTimes times;
  auto timestamp = [&](int64_t& ms) {
    const size_t from = at;
    bool sixty = false;
    const auto t = CollectTimestamp(line, at, sixty);
    if (sixty) times.sixty = line.substr(from, at - from);
    if (!t) return false;
    ms = *t;
    if (ms > kLargestTimeMs && times.tooLarge.empty())
      times.tooLarge = line.substr(from, at - from);
    return true;
  };
  // A time with 60 minutes or seconds ends the line's reading too, but has its own report.
  auto failed = [&]() -> std::optional<RepairedTimes> {
    if (times.sixty.empty()) return std::nullopt;
    return times;
  };
  skipSpaces();
  if (!timestamp(times.start)) return failed();
  skipSpaces();
  if (line.substr(at, kArrow.size()) != kArrow) return std::nullopt;
  at += kArrow.size();
  skipSpaces();
  if (!timestamp(times.end)) return failed();
  return times;
}

// Whether a cue text shows anything: what is left without its tags and blanks.
bool ShowsNothing(std::string_view text) {
  bool inTag = false;
  for (char ch : text) {
    if (inTag) {
      inTag = ch != '>';
    } else if (ch == '<') {
      inTag = true;
    } else if (!IsWebVttSpace(ch)) {
      return false;
    }
  }
  return true;
}

// Browsers read a NUL as the replacement character.
void AppendWithoutNul(std::string& out, std::string_view line) {
  for (size_t nul; (nul = line.find('\0')) != std::string_view::npos;) {
    out.append(line.substr(0, nul));
    AppendUtf8(out, 0xFFFD);
    line.remove_prefix(nul + 1);
  }
  out.append(line);
}

// Why the repair reading leaves out the cue of a time line; empty when it keeps it.
std::string TimeLineRefusal(std::string_view line, const std::optional<RepairedTimes>& times) {
  if (!times) return UnreadableTimeLine(line);
  if (!times->sixty.empty()) return SixtyMessage(times->sixty) + ", Untertitel ausgelassen";
  if (!times->tooLarge.empty()) {
    return TimeTooLargeMessage(times->tooLarge) + ", Untertitel ausgelassen";
  }
  return {};
}

}  // namespace

// The blocks of the W3C parsing rules, which every browser follows. The file's lines are
// split already (CR LF, LF and CR alike).
ReadResult ReadWebVttRepaired(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  RepairReport& report = *ctx.report;
  const size_t count = in.Count();
  auto hasArrow = [&in](size_t k) { return in[k].find(kArrow) != std::string_view::npos; };
  ReadResult result;
  size_t i = 0;
  while (i < count && Trim(in[i]).empty()) ++i;
  if (i < count && Trim(in[i]).starts_with(kWebVttSignature)) {
    // The header: the lines after the signature up to a blank line or a time line.
    ++i;
    while (i < count && !in[i].empty() && !hasArrow(i)) ++i;
    AppendLines(result.preamble, in, 0, i);
  } else {
    i = 0;
  }
  std::string text;
  char number[24];
  while (i < count) {
    ctx.ShowProgress(static_cast<int64_t>(i));
    if (in[i].empty()) {
      ++i;
      continue;
    }
    // A time line is the block's first line, or its second after an identifier. A later line
    // with an arrow ends the block and begins the next.
    const size_t first = i;
    std::optional<size_t> timeLine;
    if (hasArrow(i) || (++i < count && hasArrow(i))) timeLine = i++;
    const size_t textFrom = timeLine ? *timeLine + 1 : first;
    while (i < count && !in[i].empty() && !hasArrow(i)) ++i;
    if (!timeLine) {
      if (!IsOtherBlock(in[first])) {
        report.Skipped(first + 1, "Block ohne Zeitzeile ausgelassen: '" +
                                      QuoteForMessage(Trim(in[first])) + "'");
      }
      continue;
    }
    const std::string_view line = in[*timeLine];
    const auto times = CollectTimeLine(line);
    if (const std::string refusal = TimeLineRefusal(line, times); !refusal.empty()) {
      report.Skipped(*timeLine + 1, refusal);
      continue;
    }
    text.clear();
    bool nul = false;
    for (size_t k = textFrom; k < i; ++k) {
      if (k > textFrom) text.append("<br>");
      nul = nul || in[k].find('\0') != std::string_view::npos;
      AppendWithoutNul(text, in[k]);
    }
    if (ShowsNothing(text)) {
      report.Changed(*timeLine + 1, "Untertitel ohne sichtbaren Text ausgelassen");
      continue;
    }
    if (nul) report.Changed(textFrom + 1, "NUL-Zeichen als U+FFFD gelesen");
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(times->start)));
    out.AppendLine(IntToChars(number, ctx.retimer.Retime(times->end)));
    out.AppendLine(text);
  }
  return result;
}

void WriteWebVttHead(const std::string& header, LineBuffer& out) {
  out.AppendLine(kWebVttSignature);
  // A blank line would end the header early and make blocks of the rest, so none is written.
  ForEachHeaderLine(header, [&](std::string_view line) {
    if (!line.empty()) out.AppendLine(line);
  });
  out.AppendLine({});
}

void WriteWebVttCue(WriteContext& /*c*/, LineBuffer& out, size_t /*k*/, const Cue& cue) {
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

std::string WebVttTextForOtherFormats(std::string_view text, const TextMarkup& target) {
  std::string result = WithoutWebVttOnlyTags(text);
  if (target.references) return result;
  return DecodeAngleAndAmpReferences(result);
}

}  // namespace velmora
