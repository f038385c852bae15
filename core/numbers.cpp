#include "core/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/text.h"

namespace velmora {

std::string NotAnIntegerMessage(std::string_view text) {
  // Messages are display text: the piece of input they quote is decoded like any shown text.
  std::string m = "'";
  m.append(QuoteForMessage(text));
  m.append("' ist kein gültiger Integerwert");
  return m;
}

namespace {

// Both number rules begin alike: leading blanks, then one optional sign. Returns the index
// of the first character after them.
size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

bool TryStrToInt64(std::string_view text, int64_t& value) {
  bool negative;
  size_t i = SkipBlanksAndSign(text, negative);
  if (i == text.size()) return false;
  // Every time field of every cue passes through here, so the common case of at most 18
  // digits, which cannot overflow, takes no range checks at all.
  uint64_t v = 0;
  const size_t digits = text.size() - i;
  if (digits <= 18) {
    for (; i < text.size(); ++i) {
      unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) return false;
      v = v * 10 + digit;
    }
  } else {
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
      unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) return false;
      if (v > (limit - digit) / 10) return false;
      v = v * 10 + digit;
    }
  }
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool IsWholeNumber(std::string_view text) {
  bool negative;
  size_t i = SkipBlanksAndSign(text, negative);
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) - unsigned{'0'} > 9) return false;
  }
  return true;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  int64_t v;
  if (!TryStrToInt64(text, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view text) {
  // Time fields are short runs of plain digits; they need none of the general rules.
  if (!text.empty() && text.size() <= 9) {
    int32_t v = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
      unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      v = v * 10 + static_cast<int32_t>(digit);
    }
    if (i == text.size()) return v;
  }
  int32_t v;
  if (!TryStrToInt(text, v)) throw Failure(NotAnIntegerMessage(text));
  return v;
}

int64_t StrToInt64(std::string_view text) {
  int64_t v;
  if (!TryStrToInt64(text, v)) throw Failure(NotAnIntegerMessage(text));
  return v;
}

namespace {

// Where a number text's first significant digit stands, counted in digits before the point
// (2 for "12", 0 for "0.5", -1 for "0.012"), its exponent included and saturated far beyond
// any floating type's range: above 0 the value is at least 1.
long long DecimalMagnitude(std::string_view intPart, std::string_view fracPart,
                           std::string_view exponent) {
  constexpr long long kFar = 1LL << 40;
  long long magnitude;
  const size_t firstInt = intPart.find_first_not_of('0');
  if (firstInt != std::string_view::npos) {
    magnitude = static_cast<long long>(intPart.size() - firstInt);
  } else {
    const size_t firstFrac = fracPart.find_first_not_of('0');
    if (firstFrac == std::string_view::npos) return 0;  // a zero has no magnitude to overflow
    magnitude = -static_cast<long long>(firstFrac);
  }
  bool negative = false;
  size_t i = 0;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative = exponent[0] == '-';
    ++i;
  }
  long long e = 0;
  for (; i < exponent.size() && e < kFar; ++i) e = e * 10 + (exponent[i] - '0');
  return magnitude + (negative ? -e : e);
}

enum class NumberText { NotANumber, InRange, BeyondRange };

// Whole numbers of up to 15 digits are exact doubles: the cue-list times the MicroDVD writer
// reads are all of this kind, and take this short way.
bool ReadShortWholeNumber(std::string_view digits, double& value) {
  if (digits.size() > 15) return false;
  int64_t whole = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    whole = whole * 10 + (c - '0');
  }
  value = static_cast<double>(whole);
  return true;
}

// A number text's pieces: the digits before and after the point, and what follows its "e"
// (sign included) where it has one.
struct NumberPieces {
  std::string_view whole;
  std::string_view fraction;
  std::optional<std::string_view> exponent;
};

// Splits text from i (past blanks and sign) into its pieces; false where it is no number.
bool SplitNumberText(std::string_view text, size_t i, NumberPieces& pieces) {
  const size_t wholeStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  pieces.whole = text.substr(wholeStart, i - wholeStart);
  if (i < text.size() && text[i] == '.') {
    const size_t fractionStart = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    pieces.fraction = text.substr(fractionStart, i - fractionStart);
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    const size_t exponentStart = ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == digits) return false;
    pieces.exponent = text.substr(exponentStart, i - exponentStart);
  }
  return i == text.size();
}

NumberText ConvertNumberPieces(const NumberPieces& pieces, double& value) {
  // Normalised to "<int>.<frac>e<exp>" for a locale-free, correctly rounded conversion.
  std::string normal(pieces.whole);
  if (normal.empty()) normal.push_back('0');
  if (!pieces.fraction.empty()) {
    normal.push_back('.');
    normal.append(pieces.fraction);
  }
  if (pieces.exponent) {
    normal.push_back('e');
    std::string_view exp = *pieces.exponent;
    if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
    normal.append(exp);
  }
  value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range, or below its smallest value: which one the digits say, however
    // many there are (a wider type overflows too, and a plain digit run has no exponent).
    const bool huge = DecimalMagnitude(pieces.whole, pieces.fraction,
                                       pieces.exponent.value_or(std::string_view())) > 0;
    value = huge ? DBL_MAX : 0.0;
    return huge ? NumberText::BeyondRange : NumberText::InRange;
  }
  if (ec != std::errc() || end != normal.data() + normal.size()) return NumberText::NotANumber;
  return NumberText::InRange;
}

NumberText ReadNumberText(std::string_view text, double& value) {
  bool negative;
  const size_t i = SkipBlanksAndSign(text, negative);
  if (i == text.size()) return NumberText::NotANumber;
  double v = 0;
  NumberText kind = NumberText::InRange;
  if (!ReadShortWholeNumber(text.substr(i), v)) {
    NumberPieces pieces;
    if (!SplitNumberText(text, i, pieces)) return NumberText::NotANumber;
    kind = ConvertNumberPieces(pieces, v);
    if (kind == NumberText::NotANumber) return kind;
  }
  value = negative ? -v : v;
  return kind;
}

}  // namespace

bool ParseNumberText(std::string_view text, double& value) {
  return ReadNumberText(text, value) != NumberText::NotANumber;
}

bool ParseNumberTextInRange(std::string_view text, double& value) {
  double v = 0;
  if (ReadNumberText(text, v) != NumberText::InRange) return false;
  value = v;
  return true;
}

bool ParseNumberOrDecimalComma(std::string_view text, double& value) {
  value = 0;
  if (text.empty()) return true;
  if (ParseNumberText(text, value)) return true;
  // Only a single comma standing where the point would: "1,000.5" is no number.
  std::string withPoint(text);
  size_t comma = withPoint.find(',');
  if (comma != std::string::npos && withPoint.find('.') == std::string::npos &&
      withPoint.find(',', comma + 1) == std::string::npos) {
    withPoint[comma] = '.';
    if (ParseNumberText(withPoint, value)) return true;
  }
  value = 0;
  return false;
}

double LeadingNumberValue(std::string_view text) {
  double whole;
  if (ParseNumberText(text, whole)) return whole;
  bool negative;
  size_t i = SkipBlanksAndSign(text, negative);
  double v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) v = v * 10 + (text[i] - '0');
  return negative ? -v : v;
}

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return value != value ? "NAN" : (value < 0 ? "-INF" : "INF");
  // 18 significant digits, then round half away from zero on that decimal expansion.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
  (void)ec;
  std::string_view sci(buf, static_cast<size_t>(end - buf));
  bool negative = sci[0] == '-';
  if (negative) sci.remove_prefix(1);
  std::string digits;
  digits.push_back(sci[0]);
  size_t e = sci.find('e');
  digits.append(sci.substr(2, e - 2));
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  // value = 0.d1d2...d18 × 10^(exponent+1); the decimal point sits after (exponent+1) digits.
  int pointPos = exponent + 1;
  if (pointPos < 0) {
    digits.insert(0, static_cast<size_t>(-pointPos), '0');
    pointPos = 0;
  }
  if (static_cast<int>(digits.size()) < pointPos + decimals + 1) {
    digits.append(static_cast<size_t>(pointPos + decimals + 1) - digits.size(), '0');
  }
  int keep = pointPos + decimals;
  bool roundUp = digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (roundUp) {
    int k = keep - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') {
      digits[static_cast<size_t>(k)] = '0';
      --k;
    }
    if (k < 0) {
      digits.insert(digits.begin(), '1');
      ++pointPos;
    } else {
      ++digits[static_cast<size_t>(k)];
    }
  }
  std::string intPart = digits.substr(0, static_cast<size_t>(pointPos));
  std::string fracPart = digits.substr(static_cast<size_t>(pointPos));
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  bool zero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
  std::string out = negative && !zero ? "-" : "";
  out += intPart;
  if (decimals > 0) {
    out.push_back('.');
    out += fracPart;
  }
  return out;
}

namespace {

// 2^63 exactly; every integer-valued long double below it fits in int64.
constexpr long double kTwo63 = 9223372036854775808.0L;

int64_t CheckedToInt64(long double r) {
  if (!(r >= -kTwo63 && r < kTwo63)) throw Failure(std::string(kInvalidFloatOperation));
  return static_cast<int64_t>(r);
}

}  // namespace

int64_t RoundHalfEven(long double x) {
  // rintl follows the default rounding mode, which rounds halves to even. Unlike nearbyintl
  // it does not save and restore the floating-point environment around the rounding, which
  // made it the slowest step of reading a time; the inexact flag it may raise is never read.
  return CheckedToInt64(std::rintl(x));
}

int64_t RoundHalfAwayFromZero(long double x) {
  return CheckedToInt64(std::roundl(x));
}

namespace {

// Writes v in decimal so that it ends just before `end`; returns where it starts.
// Two digits per step: every time of every cue is formatted here.
char* DecimalBackwards(char* end, int64_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char* p = end;
  while (u >= 100) {
    const char* pair = kPairs + 2 * (u % 100);
    u /= 100;
    *--p = pair[1];
    *--p = pair[0];
  }
  if (u >= 10) {
    *--p = kPairs[2 * u + 1];
    *--p = kPairs[2 * u];
  } else {
    *--p = static_cast<char>('0' + u);
  }
  if (v < 0) *--p = '-';
  return p;
}

}  // namespace

std::string_view IntToChars(char (&buf)[24], int64_t v) {
  char* start = DecimalBackwards(buf + sizeof buf, v);
  return {start, static_cast<size_t>(buf + sizeof buf - start)};
}

std::string IntToStr(int64_t v) {
  char buf[24];
  char* start = DecimalBackwards(buf + sizeof buf, v);
  return std::string(start, buf + sizeof buf);
}

void AppendPadded(std::string& out, int64_t v, int width) {
  char buf[24];
  char* start = DecimalBackwards(buf + sizeof buf, v);
  int len = static_cast<int>(buf + sizeof buf - start);
  if (len < width) out.append(static_cast<size_t>(width - len), '0');
  out.append(start, buf + sizeof buf);
}

char* PutClockTime(char* p, int32_t ms, char fractionMark) {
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
                         fractionMark,
                         static_cast<char>('0' + f / 100),
                         static_cast<char>('0' + f / 10 % 10),
                         static_cast<char>('0' + f % 10)};
  std::memcpy(p, rest, sizeof rest);
  return p + sizeof rest;
}

}  // namespace velmora
