#include "core/formats/microdvd.h"

#include <cmath>
#include <limits>

#include "core/converter.h"
#include "core/cuelist.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

void AppendFrames(std::string& out, const Converter& c, std::string_view ms) {
  double value = LeadingNumberValue(ms);
  double frames =
      static_cast<double>(static_cast<long double>(value) * c.settings.outputFps / 1000.0L);
  // Writing never fails on the cue list's content: frame numbers beyond 64 bits saturate.
  constexpr double kLimit = 9.2e18;
  if (!(frames < kLimit)) frames = frames > 0 ? kLimit : 0;
  if (frames < -kLimit) frames = -kLimit;
  out.append(IntToStr(RoundHalfEven(frames)));
}

}  // namespace

std::string FramesToMs(const Converter& c, std::string_view frames) {
  int64_t frame = StrToInt64(frames);
  if (frame > std::numeric_limits<int64_t>::max() / 1000 ||
      frame < std::numeric_limits<int64_t>::min() / 1000) {
    throw Failure(NotAnIntegerMessage(frames));
  }
  const int64_t product = frame * 1000;
  const ConversionSettings& s = c.settings;
  if (s.inputFps == 0.0) {
    throw Failure(std::string(product == 0 ? kInvalidFloatOperation : kFloatDivisionByZero));
  }
  long double x = static_cast<long double>(product) / s.inputFps * s.timeFactor +
                  static_cast<long double>(s.offsetSeconds) * 1000.0L;
  double rounded = static_cast<double>(x);
  // Frames have their own rounding (halves away from zero), unlike Converter::Retime.
  int64_t ms = RoundHalfAwayFromZero(rounded);
  // A time just below zero keeps its sign: "-0".
  if (ms == 0 && rounded < 0) return "-0";
  return IntToStr(ms);
}

std::string MsToFrames(const Converter& c, std::string_view ms) {
  std::string out;
  AppendFrames(out, c, ms);
  return out;
}

std::string MicroDvdText(std::string_view s, size_t i) {
  std::string_view rest = i < s.size() ? s.substr(i) : std::string_view{};
  return ReplaceAllText(rest, "|", "<br>");
}

void ReadMicroDvd(Converter& c) {
  const LineBuffer& in = c.indata;
  LineBuffer& out = c.outdata;
  const size_t count = in.Count();
  out.Reserve(count * 3);
  for (size_t line = 0; line < count; ++line) {
    std::string_view s = Trim(in[line]);
    if (s.size() <= 5 || s[0] != '{') continue;
    // 1-based positions as the format is described; s[i - 1] is the character at i.
    // Neither digit scan takes the last character of the line.
    const size_t len = s.size();
    size_t i = 2;
    while (i < len && IsDigit(s[i - 1])) ++i;
    out.AppendLine(FramesToMs(c, s.substr(1, i - 2)));
    i += 2;
    const size_t k = i;
    while (i < len && IsDigit(s[i - 1])) ++i;
    out.AppendLine(FramesToMs(c, k <= len ? s.substr(k - 1, i - k) : std::string_view{}));
    if (i < len && s.find('|', i) != std::string_view::npos) {
      out.AppendLine(MicroDvdText(s, i));
    } else {
      out.AppendLine(i < len ? s.substr(i) : std::string_view{});
    }
  }
}

void WriteMicroDvdCue(Converter& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  std::string& line = c.scratch;
  line.clear();
  line.push_back('{');
  AppendFrames(line, c, cue.start);
  line.append("}{");
  AppendFrames(line, c, cue.end);
  line.push_back('}');
  if (FindNoCase(cue.text, "<br>") == std::string_view::npos) {
    line.append(cue.text);
  } else {
    line.append(ReplaceAllText(cue.text, "<br>", "|"));
  }
  out.AppendLine(line);
}

}  // namespace velmora
