#include "core/formats/subrip.h"

#include <cstring>

#include "core/converter.h"
#include "core/cuelist.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// The characters a line has at 1-based positions [from, from + length): shorter or empty when
// the line ends inside or before the field.
std::string_view Field(std::string_view line, size_t from, size_t length) {
  if (from > line.size()) return {};
  return line.substr(from - 1, length);
}

int64_t ParseSubRipMs(const Converter& c, std::string_view line, size_t at) {
  const size_t i = at - 1;
  if (line.size() >= i + 12) {
    // The usual "hh:mm:ss,mmm": nine plain digits need none of the general integer rules.
    const char* p = line.data() + i;
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
    bool plain = true;
    for (int k : kDigits) plain = plain && p[k] >= '0' && p[k] <= '9';
    if (plain) {
      auto two = [p](int k) { return (p[k] - '0') * 10 + (p[k + 1] - '0'); };
      int64_t ms =
          int64_t{two(0)} * 3600000 + two(3) * 60000 + two(6) * 1000 + (p[9] - '0') * 100 + two(10);
      return c.Retime(ms);
    }
  }
  int32_t hours = StrToInt(Field(line, at, 2));
  int32_t minutes = StrToInt(Field(line, at + 3, 2));
  int32_t seconds = StrToInt(Field(line, at + 6, 2));
  int32_t millis = StrToInt(Field(line, at + 9, 3));
  // The fields have at most three characters, so the sum stays well inside 32 bits.
  int64_t ms =
      int64_t{hours} * 3600000 + int64_t{minutes} * 60000 + int64_t{seconds} * 1000 + millis;
  return c.Retime(ms);
}

// Writes hh:mm:ss,mmm at p and returns the end. Hours do not wrap; at least two digits.
char* PutSubRipTime(char* p, int32_t ms) {
  if (ms < 0) ms = 0;
  int32_t h = ms / 3600000;
  const int m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
  if (h >= 100) {
    char digits[24];
    std::string_view hours = IntToChars(digits, h);
    std::memcpy(p, hours.data(), hours.size());
    p += hours.size();
  } else {
    *p++ = static_cast<char>('0' + h / 10);
    *p++ = static_cast<char>('0' + h % 10);
  }
  const char rest[10] = {':',
                         static_cast<char>('0' + m / 10),
                         static_cast<char>('0' + m % 10),
                         ':',
                         static_cast<char>('0' + s / 10),
                         static_cast<char>('0' + s % 10),
                         ',',
                         static_cast<char>('0' + f / 100),
                         static_cast<char>('0' + f / 10 % 10),
                         static_cast<char>('0' + f % 10)};
  std::memcpy(p, rest, sizeof rest);
  return p + sizeof rest;
}

}  // namespace

std::string ParseSubRipStart(const Converter& c, std::string_view line) {
  return IntToStr(ParseSubRipMs(c, line, 1));
}

std::string ParseSubRipEnd(const Converter& c, std::string_view line) {
  return IntToStr(ParseSubRipMs(c, line, 18));
}

std::string FormatSubRipTime(std::string_view ms) {
  char text[32];
  return std::string(text, PutSubRipTime(text, StrToInt(ms)));
}

void ReadSubRip(Converter& c) {
  const LineBuffer& in = c.indata;
  LineBuffer& out = c.outdata;
  const size_t count = in.Count();
  out.Reserve(count);
  std::string text;
  char number[24];
  size_t t = 1;
  for (;;) {
    c.ShowReadProgress(static_cast<int64_t>(t));
    std::string_view timeLine = in[t];
    out.AppendLine(IntToChars(number, ParseSubRipMs(c, timeLine, 1)));
    out.AppendLine(IntToChars(number, ParseSubRipMs(c, timeLine, 18)));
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
}

void WriteSubRipCue(Converter& /*c*/, LineBuffer& out, size_t k, const Cue& cue) {
  char number[24];
  char line[64];  // two times of at most 13 characters and the arrow
  char* p = PutSubRipTime(line, StrToInt(cue.start));
  std::memcpy(p, " --> ", 5);
  p = PutSubRipTime(p + 5, StrToInt(cue.end));
  out.AppendLine(IntToChars(number, static_cast<int64_t>(k + 1)));
  out.AppendLine(std::string_view(line, static_cast<size_t>(p - line)));
  // Each "<br>" ends a text line; an empty text gives one empty line.
  const std::string_view text = cue.text;
  size_t pos = 0;
  for (;;) {
    size_t br = FindNoCase(text, "<br>", pos);
    if (br == std::string_view::npos) break;
    out.AppendLine(text.substr(pos, br - pos));
    pos = br + 4;
  }
  out.AppendLine(text.substr(pos));
  out.AppendLine({});
}

}  // namespace velmora
