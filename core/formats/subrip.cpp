#include "core/formats/subrip.h"

#include "core/converter.h"
#include "core/numbers.h"

namespace velmora {

namespace {

// The characters a line has at 1-based positions [from, from + length): shorter or empty when
// the line ends inside or before the field.
std::string_view Field(std::string_view line, size_t from, size_t length) {
  if (from > line.size()) return {};
  return line.substr(from - 1, length);
}

std::string ParseSubRipTime(const Converter& c, std::string_view line, size_t at) {
  int32_t hours = StrToInt(Field(line, at, 2));
  int32_t minutes = StrToInt(Field(line, at + 3, 2));
  int32_t seconds = StrToInt(Field(line, at + 6, 2));
  int32_t millis = StrToInt(Field(line, at + 9, 3));
  // The fields have at most three characters, so the sum stays well inside 32 bits.
  int64_t ms =
      int64_t{hours} * 3600000 + int64_t{minutes} * 60000 + int64_t{seconds} * 1000 + millis;
  return IntToStr(c.Retime(ms));
}

void AppendSubRipTime(std::string& out, int32_t ms) {
  if (ms < 0) ms = 0;
  if (ms < 100 * 3600000) {
    // Below 100 hours every field has its fixed width: written in one piece, since this runs
    // twice for every cue of the file.
    const int h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    const char text[12] = {char('0' + h / 10),  char('0' + h % 10),      ':',
                           char('0' + m / 10),  char('0' + m % 10),      ':',
                           char('0' + s / 10),  char('0' + s % 10),      ',',
                           char('0' + f / 100), char('0' + f / 10 % 10), char('0' + f % 10)};
    out.append(text, sizeof text);
    return;
  }
  AppendPadded(out, ms / 3600000, 2);
  out.push_back(':');
  AppendPadded(out, (ms / 60000) % 60, 2);
  out.push_back(':');
  AppendPadded(out, (ms / 1000) % 60, 2);
  out.push_back(',');
  AppendPadded(out, ms % 1000, 3);
}

}  // namespace

std::string ParseSubRipStart(const Converter& c, std::string_view line) {
  return ParseSubRipTime(c, line, 1);
}

std::string ParseSubRipEnd(const Converter& c, std::string_view line) {
  return ParseSubRipTime(c, line, 18);
}

std::string FormatSubRipTime(std::string_view ms) {
  std::string out;
  AppendSubRipTime(out, StrToInt(ms));
  return out;
}

void ReadSubRip(Converter& c) {
  const LineBuffer& in = c.indata;
  LineBuffer& out = c.outdata;
  const size_t count = in.Count();
  out.Reserve(count);
  std::string text;
  size_t t = 1;
  for (;;) {
    c.ShowReadProgress(static_cast<int64_t>(t));
    std::string_view timeLine = in[t];
    out.AppendLine(ParseSubRipStart(c, timeLine));
    out.AppendLine(ParseSubRipEnd(c, timeLine));
    size_t e = t + 1;
    text.clear();
    for (; e < count && !in[e].empty(); ++e) {
      if (e > t + 1) text.append("<br>");
      text.append(in[e]);
    }
    out.AppendLine(text);
    while (e < count && in[e].empty()) ++e;
    // A number line needs a time line after it.
    if (e + 1 >= count) break;
    t = e + 1;
  }
}

void WriteSubRip(Converter& c) {
  const LineBuffer& temp = c.temp;
  LineBuffer& out = c.outdata;
  const size_t n = temp.Count() / 3;
  out.Reserve(n * 5);
  std::string line;
  for (size_t k = 1; k <= n; ++k) {
    std::string_view text = temp[3 * k - 1];
    line.clear();
    AppendSubRipTime(line, StrToInt(temp[3 * k - 3]));
    line.append(" --> ");
    AppendSubRipTime(line, StrToInt(temp[3 * k - 2]));
    out.AppendLine(IntToStr(static_cast<int64_t>(k)));
    out.AppendLine(line);
    // Each "<br>" ends a text line; an empty text gives one empty line.
    size_t pos = 0;
    for (;;) {
      size_t br = FindNoCase(text, "<br>", pos);
      if (br == std::string_view::npos) break;
      out.AppendLine(text.substr(pos, br - pos));
      pos = br + 4;
    }
    out.AppendLine(text.substr(pos));
    out.AppendLine({});
    c.ShowWriteProgress(static_cast<int64_t>(3 * k));
  }
}

}  // namespace velmora
