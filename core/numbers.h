#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "retiming relies on the 80-bit extended type with a 64-bit mantissa");

// "'%s' ist kein gültiger Integerwert", the number-conversion failure.
std::string NotAnIntegerMessage(std::string_view text);
inline constexpr std::string_view kInvalidFloatOperation = "Ungültige Gleitkommaoperation";
inline constexpr std::string_view kFloatDivisionByZero = "Gleitkommadivision durch Null";

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal integers: leading blanks and one sign allowed, nothing else (no hex, no trailing
// blanks). The Try forms report success; the others throw Failure(NotAnIntegerMessage(text)).
bool TryStrToInt(std::string_view text, int32_t& value);
// Leading blanks, an optional sign and at least one digit, nothing else: the form of every
// time in a cue list, whatever its length.
bool IsWholeNumber(std::string_view text);
bool TryStrToInt64(std::string_view text, int64_t& value);
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);

// A number text as users type it: leading spaces, an optional sign, then at least one more
// character: digits with an optional "." and fraction (either part may be missing; an empty
// mantissa counts as 0), an optional exponent, and nothing after. "." is the decimal point
// whatever the locale. Values beyond the double range become the largest double of that sign.
bool ParseNumberText(std::string_view text, double& value);
// The same rule, but a number beyond the double range is refused like a non-number: what a
// user types into a timing prompt must be stored as typed or not at all.
bool ParseNumberTextInRange(std::string_view text, double& value);
// The number rule with a decimal comma taken as the point ("12,5" is 12.5), as typed on a
// German keyboard. The empty text gives 0 and counts as a number; any other non-number gives 0
// and false.
bool ParseNumberOrDecimalComma(std::string_view text, double& value);

// The value of the number a text starts with: leading blanks, an optional sign and the digits
// that follow; 0 when no digit follows. A text that is a number as a whole gives its value.
double LeadingNumberValue(std::string_view text);

// Fixed-point text with exactly `decimals` decimals and "." as the point, rounded half away
// from zero on the 18-significant-digit decimal expansion of the value.
std::string FormatFixed(double value, int decimals);

// Whole-number roundings of an extended value into 64 bits. A value outside that range (or not
// a number) fails with "Ungültige Gleitkommaoperation".
int64_t RoundHalfEven(long double x);
int64_t RoundHalfAwayFromZero(long double x);

// Decimal text of an integer, fast and locale-free.
std::string IntToStr(int64_t v);
// The same into a caller's buffer, for the hot paths: the view points into buf.
std::string_view IntToChars(char (&buf)[24], int64_t v);
// Appends v in decimal, left-padded with "0" to at least `width` characters.
void AppendPadded(std::string& out, int64_t v, int width);

// Writes a time as hh:mm:ss, the fraction mark and three digits of milliseconds at p and returns
// the end (room for 24 characters). Hours do not wrap at a day and have at least two digits; a
// time below zero is written as zero, since the formats have no negative form.
char* PutClockTime(char* p, int32_t ms, char fractionMark);

}  // namespace velmora
