#include "core/repair.h"

#include <cstdint>

#include "core/detect.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "core/text.h"

namespace velmora {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A run of at most nine digits (so that the sums below stay far inside 64 bits).
bool TakeDigits(std::string_view s, size_t& i, int64_t& value, size_t& digits) {
  value = 0;
  digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (++digits > 9) return false;
    value = value * 10 + (s[i++] - '0');
  }
  return digits > 0;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsNumberLine(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty()) return false;
  for (char ch : t) {
    if (!IsDigit(ch)) return false;
  }
  return true;
}

}  // namespace

void RepairReport::Add(size_t line, std::string text) {
  if (first_.size() < kMaxRepairReportLines) first_.push_back({line, std::move(text)});
  ++total_;
}

std::vector<std::string> RepairReport::Lines(std::string_view file) const {
  std::vector<std::string> lines;
  const std::string name = "'" + QuoteForMessage(file) + "'";
  for (const Entry& e : first_) {
    lines.push_back(name + ", Zeile " + std::to_string(e.line) + ": " + e.text);
  }
  if (total_ > first_.size()) {
    const size_t rest = total_ - first_.size();
    lines.push_back(name + ": " + std::to_string(rest) +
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
    if (n == 3 || !TakeDigits(field, i, groups[n], widths[n])) return std::nullopt;
    ++n;
    if (i < field.size() && field[i] == ':') {
      ++i;
      continue;
    }
    break;
  }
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
    if (reading == FractionReading::Milliseconds && fractionWidth <= 3) {
      for (char ch : digits) fraction = fraction * 10 + (ch - '0');
    } else {
      for (size_t k = 0; k < 3; ++k)
        fraction = fraction * 10 + (k < digits.size() ? digits[k] - '0' : 0);
    }
  }
  if (i != field.size()) return std::nullopt;
  const int64_t h = n == 3 ? groups[0] : 0;
  const int64_t m = groups[n - 2];
  const int64_t s = groups[n - 1];
  LooseTime t;
  t.ms = ((h * 60 + m) * 60 + s) * 1000 + fraction;
  // Every writer keeps its times in 32 bits: a time beyond that (some 596 hours) is no time.
  if (t.ms > INT32_MAX) return std::nullopt;
  if (negative) t.ms = -t.ms;
  t.regular = !negative && n == 3 && widths[0] >= 2 && widths[1] == 2 && widths[2] == 2 &&
              usedSeparator == separator && fractionWidth == fractionDigits;
  return t;
}

int64_t ClampedTime(int64_t ms, size_t line, RepairReport& report) {
  if (ms >= 0) return ms;
  report.Changed(line, "negative Zeit auf 0 gesetzt");
  return 0;
}

std::string_view DecodeUtf16WithMark(std::string& bytes) {
  if (bytes.size() < 2) return {};
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE;
  const bool big = b0 == 0xFE && b1 == 0xFF;
  if (!little && !big) return {};
  auto unit = [&](size_t at) -> uint32_t {
    const auto lo = static_cast<unsigned char>(bytes[at + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[at + (little ? 1 : 0)]);
    return static_cast<uint32_t>(hi) << 8 | lo;
  };
  std::string out(kUtf8ByteOrderMark);
  out.reserve(bytes.size() * 3 / 2);
  size_t at = 2;
  for (; at + 1 < bytes.size(); at += 2) {
    uint32_t cp = unit(at);
    if (cp >= 0xD800 && cp < 0xDC00 && at + 3 < bytes.size()) {
      const uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    // A lone surrogate cannot be written as UTF-8: the replacement character stands for it.
    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
    AppendUtf8(out, cp);
  }
  bytes = std::move(out);
  return little ? "UTF-16 LE" : "UTF-16 BE";
}

std::optional<FormatCode> DetectFormatRepaired(const LineBuffer& lines) {
  if (auto code = DetectFormat(lines)) return code;
  const size_t count = lines.Count();
  size_t first = 0;
  while (first < count && Trim(lines[first]).empty()) ++first;
  if (first == count) return std::nullopt;
  const std::string_view l0 = Trim(lines[first]);
  if (l0.starts_with(kWebVttSignature)) return kWebVtt;
  if (l0.size() > 5 && l0[0] == '{') return kMicroDvd;
  if (StartsWithNoCase(l0, "<SAMI")) return kSami;
  if (IsLooseSubRipTimeLine(l0)) return kSubRip;
  if (IsNumberLine(l0)) {
    size_t next = first + 1;
    while (next < count && Trim(lines[next]).empty()) ++next;
    if (IsLooseSubRipTimeLine(lines[next])) return kSubRip;
  }
  for (size_t i = 0; i < count; ++i) {
    if (IsLooseSubViewerTimeLine(lines[i])) return kSubViewer;
  }
  return std::nullopt;
}

std::string UnknownFormatMessage(std::string_view path) {
  return "Das Format der Datei " + QuoteForMessage(path) +
         " ist nicht erkannt: weder SubRip noch SubViewer, MicroDVD, SAMI oder WebVTT";
}

}  // namespace velmora
