#include "core/formats/microdvd.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/cuelist.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/readerkit.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

namespace {

// The frame a time of the cue list is written as.
int64_t FrameOf(double outputFps, long double ms) {
  double frames = static_cast<double>(ms * outputFps / 1000.0L);
  // Writing never fails on the cue list's content: frame numbers beyond 64 bits saturate.
  constexpr double kLimit = 9.2e18;
  if (!(frames < kLimit)) frames = frames > 0 ? kLimit : 0;
  if (frames < -kLimit) frames = -kLimit;
  return RoundHalfEven(frames);
}

void AppendFrames(std::string& out, double outputFps, std::string_view ms) {
  out.append(IntToStr(FrameOf(outputFps, LeadingNumberValue(ms))));
}

// "{start}{end}text": both fields whole numbers (a sign allowed), blanks around them too.
struct LooseCueLine {
  int64_t start;
  int64_t end;
  std::string_view text;
};

std::optional<LooseCueLine> ParseLooseCueLine(std::string_view s) {
  auto field = [&s](size_t& at, int64_t& value) {
    if (at >= s.size() || s[at] != '{') return false;
    const size_t close = s.find('}', at);
    if (close == std::string_view::npos) return false;
    std::string_view digits = Trim(s.substr(at + 1, close - at - 1));
    at = close + 1;
    return !digits.empty() && TryStrToInt64(digits, value) && value > -1000000000000 &&
           value < 1000000000000;
  };
  LooseCueLine cue{};
  size_t at = 0;
  if (!field(at, cue.start) || !field(at, cue.end)) return std::nullopt;
  cue.text = s.substr(at);
  return cue;
}

// The rate a frame-rate line declares: a line "{0}{0}" or "{1}{1}" whose text begins with a
// number, "." or "," as the point; anything after a blank is a note ("25.000 movie info: ...").
struct RateLine {
  double rate;
  std::string_view written;
};
std::optional<RateLine> DeclaredRate(const LooseCueLine& cue) {
  if (cue.start != cue.end || (cue.start != 0 && cue.start != 1)) return std::nullopt;
  std::string_view t = Trim(cue.text);
  size_t blank = 0;
  while (blank < t.size() && static_cast<unsigned char>(t[blank]) > ' ' && t[blank] != '|') {
    ++blank;
  }
  const std::string_view word = t.substr(0, blank);
  double rate = 0;
  if (blank == 0) return std::nullopt;
  // What a program writes for a rate it never had: a rate line all the same, and no usable one.
  std::string_view bare = word;
  if (bare.starts_with('+') || bare.starts_with('-')) bare.remove_prefix(1);
  for (std::string_view nonFinite : {"nan", "inf", "infinity"}) {
    if (EqualsNoCase(bare, nonFinite)) {
      return RateLine{std::numeric_limits<double>::quiet_NaN(), word};
    }
  }
  if (!ParseNumberOrDecimalComma(word, rate)) return std::nullopt;
  return RateLine{rate, word};
}

// A film rate: at least one frame a second (below that, frame numbers of a few minutes make
// times of years), at most a thousand.
bool UsableRate(double rate) {
  return rate >= 1 && rate <= 1000;
}

// The largest frame number a MicroDVD file holds in its 32 bits, as milliseconds.
constexpr long double kLargestFrameProduct = 2147483647.0L * 1000.0L;

// A number as short as it reads back exactly ("1e+300", "inf"), whatever the locale.
std::string ShortestNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The rate most films without a stated one were cut for.
constexpr double kAssumedFps = 23.976;

}  // namespace

bool DetectMicroDvd(const LineBuffer& lines) {
  const std::string_view l0 = lines[0];
  return l0.size() > 5 && l0[0] == '{';
}

bool DetectMicroDvdRepaired(const LineBuffer& lines, size_t first) {
  const std::string_view l0 = Trim(lines[first]);
  return l0.size() > 5 && l0[0] == '{';
}

std::string UnusableInputFpsMessage(double fps) {
  return "Die Eingangsframerate " + ShortestNumber(fps) +
         " ist nicht verwendbar: jede Bildnummer ergäbe die Zeit 0";
}

int64_t MicroDvdTimeGrid(int64_t rounded, long double exact, double outputFps) {
  const std::optional<int64_t> ns = Nanoseconds(exact);
  if (!ns || !(outputFps > 0)) return rounded;
  const int64_t frame = FrameOf(outputFps, static_cast<long double>(*ns) / 1e6L);
  // The milliseconds nearest the time that the writer makes that frame of: a frame is at
  // least a millisecond long at the rates a file can declare, so a few steps find it.
  const int64_t step = FrameOf(outputFps, static_cast<long double>(rounded)) < frame ? 1 : -1;
  for (int64_t ms = rounded, left = 1002; left > 0; ms += step, --left) {
    const int64_t at = FrameOf(outputFps, static_cast<long double>(ms));
    if (at == frame) return ms;
    if (step > 0 ? at > frame : at < frame) break;  // passed it: frames under a millisecond
  }
  return rounded;
}

std::string FramesToMs(const Retimer& r, std::string_view frames) {
  int64_t frame = StrToInt64(frames);
  if (frame > std::numeric_limits<int64_t>::max() / 1000 ||
      frame < std::numeric_limits<int64_t>::min() / 1000) {
    throw Failure(NotAnIntegerMessage(frames));
  }
  const int64_t product = frame * 1000;
  if (r.InputFps() == 0.0) {
    throw Failure(std::string(product == 0 ? kInvalidFloatOperation : kFloatDivisionByZero));
  }
  // A rate at which even the largest frame number comes to less than half a millisecond
  // would write every cue from 0 to 0.
  if (std::fabs(r.InputFps()) > 2 * kLargestFrameProduct) {
    throw Failure(UnusableInputFpsMessage(r.InputFps()));
  }
  long double x = static_cast<long double>(product) / r.InputFps() * r.TimeFactor() +
                  static_cast<long double>(r.OffsetSeconds()) * 1000.0L;
  double rounded = static_cast<double>(x);
  // Frames have their own rounding (halves away from zero), unlike Converter::Retime.
  int64_t ms = r.OnGrid(RoundHalfAwayFromZero(rounded), x);
  // A time just below zero keeps its sign: "-0".
  if (ms == 0 && rounded < 0) return "-0";
  return IntToStr(ms);
}

std::string MsToFrames(double outputFps, std::string_view ms) {
  std::string out;
  AppendFrames(out, outputFps, ms);
  return out;
}

std::string MicroDvdText(std::string_view s, size_t i) {
  std::string_view rest = i < s.size() ? s.substr(i) : std::string_view{};
  return ReplaceAllText(rest, "|", "<br>");
}

namespace {

// A cue line as the strict reading takes it: the digits after "{", the digits two characters
// after them, the text after those. Neither digit scan takes the last character of the line,
// a cut that files converted so far have in their output; counting positions from 1 (s[i - 1]
// at position i) keeps that bound a plain "i < len".
void AppendStrictCue(ReadContext& ctx, std::string_view s) {
  LineBuffer& out = ctx.cues;
  const size_t len = s.size();
  size_t i = 2;  // s[i - 1] is the character at position i
  while (i < len && IsDigit(s[i - 1])) ++i;
  out.AppendLine(FramesToMs(ctx.retimer, s.substr(1, i - 2)));
  i += 2;
  const size_t k = i;
  while (i < len && IsDigit(s[i - 1])) ++i;
  out.AppendLine(FramesToMs(ctx.retimer, k <= len ? s.substr(k - 1, i - k) : std::string_view{}));
  if (i < len && s.find('|', i) != std::string_view::npos) {
    out.AppendLine(MicroDvdText(s, i));
  } else {
    out.AppendLine(i < len ? s.substr(i) : std::string_view{});
  }
}

}  // namespace

ReadResult ReadMicroDvd(ReadContext& ctx) {
  const LineBuffer& in = ctx.lines;
  LineBuffer& out = ctx.cues;
  RepairReport* report = ctx.report;
  const size_t count = in.Count();
  ReadResult result;
  // A rate the file declares counts for this file only: the user's settings stay.
  std::optional<Retimer> declared;
  if (report == nullptr) {
    out.Reserve(count * 3);
  } else {
    ReportControlLines(in, *report);
  }
  bool first = true;
  for (size_t line = 0; line < count; ++line) {
    std::string_view s = Trim(in[line]);
    if (report == nullptr) {
      if (s.size() > 5 && s[0] == '{') AppendStrictCue(ctx, s);
      continue;
    }
    ctx.ShowProgress(static_cast<int64_t>(line));
    if (s.empty()) continue;
    const auto cue = ParseLooseCueLine(s);
    if (!cue) {
      report->Skipped(line + 1,
                      "Zeile '" + QuoteForMessage(s) + "' ohne lesbare Bildnummern ausgelassen");
      continue;
    }
    if (first) {
      first = false;
      if (const auto declaredLine = DeclaredRate(*cue)) {
        const double rate = declaredLine->rate;
        const std::string shown = FormatFixed(rate, 3);
        if (!UsableRate(rate)) {
          report->Changed(line + 1, "Bildrate '" + QuoteForMessage(declaredLine->written) +
                                        "' der Datei nicht verwendbar, Zeile ausgelassen");
        } else if (ctx.options.inputFpsGiven) {
          report->Changed(line + 1, "Bildrate " + shown +
                                        " der Datei nicht verwendet: es gilt die angegebene " +
                                        FormatFixed(ctx.retimer.InputFps(), 3));
        } else {
          declared = ctx.retimer.AtInputFps(rate);
          result.declaredFps = rate;
          report->Changed(line + 1, "Bildrate " + shown + " aus der Datei verwendet");
        }
        continue;
      }
    }
    // No rate given, none declared (the console without numbers): the strict reading fails on
    // the division, the repair reading takes the common film rate and says so.
    if (!declared && !ctx.options.inputFpsGiven && ctx.retimer.InputFps() == 0.0) {
      declared = ctx.retimer.AtInputFps(kAssumedFps);
      report->Changed(line + 1, "keine Bildrate angegeben und keine in der Datei: " +
                                    FormatFixed(kAssumedFps, 3) + " angenommen");
    }
    const Retimer& r = declared ? *declared : ctx.retimer;
    const int64_t start = ClampedTime(cue->start, line + 1, *report);
    const int64_t end = ClampedTime(cue->end, line + 1, *report);
    out.AppendLine(FramesToMs(r, IntToStr(start)));
    out.AppendLine(FramesToMs(r, IntToStr(end)));
    out.AppendLine(cue->text.find('|') != std::string_view::npos
                       ? ReplaceAllText(cue->text, "|", "<br>")
                       : std::string(cue->text));
  }
  return result;
}

void WriteMicroDvdCue(WriteContext& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  std::string& line = c.scratch;
  line.clear();
  line.push_back('{');
  AppendFrames(line, c.settings.outputFps, cue.start);
  line.append("}{");
  AppendFrames(line, c.settings.outputFps, cue.end);
  line.push_back('}');
  if (FindNoCase(cue.text, "<br>") == std::string_view::npos) {
    line.append(cue.text);
  } else {
    line.append(ReplaceAllText(cue.text, "<br>", "|"));
  }
  out.AppendLine(line);
}

namespace {

// The styles a line's codes give it.
struct LineCodes {
  bool italic = false;
  bool bold = false;
  bool underline = false;
  bool strike = false;
  std::string colour;  // "#RRGGBB", or empty

  void Add(const LineCodes& more) {
    italic |= more.italic;
    bold |= more.bold;
    underline |= more.underline;
    strike |= more.strike;
    if (!more.colour.empty()) colour = more.colour;
  }
};

// "$BBGGRR" (the "$" may be left out, any case) as "#RRGGBB"; empty for anything else.
std::string HtmlColourOf(std::string_view value) {
  if (value.starts_with('$')) value.remove_prefix(1);
  if (value.size() != 6) return {};
  for (char ch : value) {
    if (std::isxdigit(static_cast<unsigned char>(ch)) == 0) return {};
  }
  std::string colour = "#";
  colour.append(value.substr(4, 2)).append(value.substr(2, 2)).append(value.substr(0, 2));
  for (char& ch : colour) ch = AsciiUpper(ch);
  return colour;
}

// Takes the codes at the start of line into line (lower case) and cue (capitals); returns
// where the line's text begins. A brace that opens no code ends the codes: it is text.
size_t TakeLineCodes(std::string_view line, LineCodes& ownLine, LineCodes& cue) {
  size_t at = 0;
  while (line.size() - at >= 4 && line[at] == '{' && line[at + 2] == ':') {
    const size_t close = line.find('}', at + 3);
    if (close == std::string_view::npos) break;
    const char kind = line[at + 1];
    const std::string_view value = line.substr(at + 3, close - at - 3);
    if (std::string_view("yYcCfFsSpPoOhH").find(kind) == std::string_view::npos) break;
    LineCodes& into = AsciiLower(kind) != kind ? cue : ownLine;
    switch (AsciiLower(kind)) {
      case 'y':
        for (char ch : value) {
          switch (AsciiLower(ch)) {
            case 'i':
              into.italic = true;
              break;
            case 'b':
              into.bold = true;
              break;
            case 'u':
              into.underline = true;
              break;
            case 's':
              into.strike = true;
              break;
            default:
              break;
          }
        }
        break;
      case 'c': {
        std::string colour = HtmlColourOf(value);
        if (!colour.empty()) into.colour = std::move(colour);
        break;
      }
      default:
        break;  // font, size, position and charset: no markup of the targets holds them
    }
    at = close + 1;
  }
  return at;
}

void AppendStyledLine(std::string& out, std::string_view text, const LineCodes& codes,
                      const TextMarkup& target) {
  const bool colour = target.colour && !codes.colour.empty();
  const bool strike = target.strike && codes.strike;
  const bool ibu = target.italicBoldUnderline;
  if (colour) out.append("<font color=\"").append(codes.colour).append("\">");
  if (ibu && codes.bold) out.append("<b>");
  if (ibu && codes.italic) out.append("<i>");
  if (ibu && codes.underline) out.append("<u>");
  if (strike) out.append("<s>");
  out.append(text);
  if (strike) out.append("</s>");
  if (ibu && codes.underline) out.append("</u>");
  if (ibu && codes.italic) out.append("</i>");
  if (ibu && codes.bold) out.append("</b>");
  if (colour) out.append("</font>");
}

}  // namespace

std::string MicroDvdTextForOtherFormats(std::string_view text, const TextMarkup& target) {
  if (target.microDvdCodes || text.find('{') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  LineCodes cue;
  while (true) {
    const size_t br = FindNoCase(text, "<br>");
    const std::string_view line = text.substr(0, br);
    LineCodes own;
    const size_t from = TakeLineCodes(line, own, cue);
    own.Add(cue);
    AppendStyledLine(out, line.substr(from), own, target);
    if (br == std::string_view::npos) break;
    out.append(text.substr(br, 4));
    text.remove_prefix(br + 4);
  }
  return out;
}

}  // namespace velmora
