/*
 * Checks the number helpers: strict integer parsing, floating parsing with its in-range and
 * decimal-comma variants, leading-digit reading, fixed-point formatting and the two roundings.
 * Tables pair a text with whether it parses and the value, and each expectation names the text it
 * was given.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "core/failure.h"
#include "tests/support.h"

namespace velmora {
namespace {

// Accepted input is spaces, one sign and decimal digits within 32 bits. 2147483648 is one past the
// maximum and fails, as do tabs, trailing blanks, hex and a point. StrToInt64 throws Failure past
// 64 bits.
TEST(StrToInt, DecimalWithLeadingBlanksAndSignOnly) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"007", true, 7},
      {"  42", true, 42},
      {"-5", true, -5},
      {"+5", true, 5},
      {" -0", true, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"1 ", false, 0},
      {"1a", false, 0},
      {"$1A", false, 0},
      {"0x1A", false, 0},
      {"\t1", false, 0},
      {"1.0", false, 0},
      {"- 1", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToInt64("99999999999999999999"), Failure);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
}

TEST(StrToInt, FailureNamesTheText) {
  EXPECT_EQ(FailureOf([&] { StrToInt("0a"); }), "'0a' ist kein gültiger Integerwert");
  // A quoted piece of a Windows-1252 file is decoded; the program's own text stays intact.
  EXPECT_EQ(FailureOf([&] { StrToInt("0\xE4"); }), "'0\xC3\xA4' ist kein gültiger Integerwert");
}

// Accepted input is optional spaces, a sign, digits with at most one point and an exponent that
// needs digits, so "." and "E5" read as 0. Overflow saturates to ±DBL_MAX and underflow goes to 0
// instead of failing. Trailing blanks, commas, tabs, hex, inf and nan fail.
TEST(ParseNumberText, AcceptsExactlyTheNumberForms) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"25", true, 25},         {"23.976", true, 23.976},
      {"  1.5", true, 1.5},     {"-2.5", true, -2.5},
      {"+3", true, 3},          {"5.", true, 5},
      {".5", true, 0.5},        {".", true, 0},
      {"E5", true, 0},          {"1e-1", true, 0.1},
      {"1E+2", true, 100},      {"-.", true, 0},
      {"1e400", true, DBL_MAX}, {"-1e400", true, -DBL_MAX},
      {"1e-400", true, 0},      {"", false, 0},
      {"   ", false, 0},        {"-", false, 0},
      {"1e", false, 0},         {"1.5 ", false, 0},
      {"25,000", false, 0},     {"\t1", false, 0},
      {"1..2", false, 0},       {"0x10", false, 0},
      {"inf", false, 0},        {"nan", false, 0},
      {"1e+", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseNumberText(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// This variant refuses overflow but still takes underflow as 0. On refusal it leaves the output
// untouched, hence the check for -1 also when the text fails.
TEST(ParseNumberText, InRangeFormRefusesWhatADoubleCannotHold) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1e308", true, 1e308}, {"1.7976931348623157e308", true, DBL_MAX},
      {"1e309", false, 0},    {"-1e400", false, 0},
      {"1e-400", true, 0},    {"25", true, 25},
      {"x", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseNumberTextInRange(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
  }
}

// Huge texts saturate however they are written. "1" with 5000 zeros and e-10 is 10^4990; "0." with
// 5000 zeros, then 1 and e6000, is 10^-5001 times 10^6000, which is 10^999. Both give DBL_MAX. The
// in-range variant accepts exactly the cases that came out as 0.
TEST(ParseNumberText, BeyondRangeWhateverTheLengthOrFormNeverZero) {
  const std::string nines(4933, '9');  // past the widest floating type, too
  const std::string zeros(5000, '0');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {std::string(4932, '9'), DBL_MAX},
      {nines, DBL_MAX},
      {"-" + nines, -DBL_MAX},
      {nines + ".5", DBL_MAX},
      {"1" + zeros + "e-10", DBL_MAX},
      {"0." + zeros + "1e6000", DBL_MAX},
      {"1e99999999999999999999999", DBL_MAX},
      // Merely very small stays what it was: 0.
      {"1e-5000", 0},
      {"0." + zeros + "1", 0},
      {"1" + zeros + "e-99999999999999999999", 0},
      {"0e99999", 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_TRUE(ParseNumberText(c.text, v)) << c.text.substr(0, 20);
    EXPECT_EQ(v, c.value) << c.text.substr(0, 20) << " (" << c.text.size() << " characters)";
    EXPECT_EQ(ParseNumberTextInRange(c.text, v), c.value == 0) << c.text.substr(0, 20);
  }
}

// Empty text is accepted as 0 here. v is compared also on failure: a refused text leaves 0 in it,
// not the -1 it started with.
TEST(ParseNumberText, DecimalCommaFormTakesOneCommaAsThePoint) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12,5", true, 12.5}, {"-,5", true, -0.5}, {"", true, 0},      {"2.5", true, 2.5},
      {"1,2,3", false, 0},  {"1,5.0", false, 0}, {"1,5 ", false, 0}, {"abc", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(ParseNumberOrDecimalComma(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(LeadingNumberValue, UsesTheLeadingDigits) {
  EXPECT_EQ(LeadingNumberValue("4000"), 4000);
  EXPECT_EQ(LeadingNumberValue("-0"), 0);
  EXPECT_EQ(LeadingNumberValue("-1500"), -1500);
  EXPECT_EQ(LeadingNumberValue("  12abc"), 12);
  EXPECT_EQ(LeadingNumberValue("Hallo"), 0);
  EXPECT_EQ(LeadingNumberValue(""), 0);
}

// Halves are judged on the exact binary value: 0.125 is exact and gives 0.13, while 2.675 is
// stored a little below and gives 2.67. -0.001 rounds to zero and prints without a sign.
TEST(FormatFixed, RoundsHalfAwayFromZeroOnTheDecimalExpansion) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {25, 3, "25.000"},         {0, 2, "0.00"},
      {1, 5, "1.00000"},         {23.976023976, 3, "23.976"},
      {0.125, 2, "0.13"},        {-0.125, 2, "-0.13"},
      {-0.001, 2, "0.00"},       {2.675, 2, "2.67"},  // 2.67499999…
      {999.9996, 3, "1000.000"}, {1e-20, 3, "0.000"},
      {-2.5, 0, "-3"},           {123456789.5, 2, "123456789.50"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
}

// 500.5 goes down to the even 500 and 501.5 up to 502. A value as large as 1e30 fails with the
// invalid-operation message instead of giving a number.
TEST(Rounding, HalvesToEvenOrAwayFromZero) {
  EXPECT_EQ(RoundHalfEven(500.5L), 500);
  EXPECT_EQ(RoundHalfEven(501.5L), 502);
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  EXPECT_EQ(RoundHalfAwayFromZero(62.5L), 63);
  EXPECT_EQ(RoundHalfAwayFromZero(-62.5L), -63);
  EXPECT_EQ(FailureOf([&] { RoundHalfEven(1e30L); }), "Ungültige Gleitkommaoperation");
}

}  // namespace
}  // namespace velmora
