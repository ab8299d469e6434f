// Number to text and text to number: the writers' rounding, the readers' grammars, the
// exact expansions and the nearest binary value of a decimal text.
#include "platform/system/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>

#include "counting_new.h"

// This test program counts heap allocations (counting_new.cpp) so that a test can tell
// whether the conversions touch the heap (the writers and readers run while a Run runs).

namespace {

// The digits stand directly after a decimal point that is then moved by point places: "25" with
// point 0 is 0.25, with point 1 it is 2.5, and "1" with point 100 is 10^99. The digits must fit
// the array of the expansion.
DecimalExpansion expansion(const std::string& digits, int point, bool negative = false) {
  DecimalExpansion result;
  result.negative = negative;
  result.count = static_cast<int>(digits.size());
  result.pointPosition = point;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    result.digits[i] = digits[i];
  }
  return result;
}

// The count alone says how many digits are valid, so the text is built from it and does not rely
// on a terminating zero.
std::string digitsOf(const DecimalExpansion& value) {
  return std::string(value.digits, static_cast<std::size_t>(value.count));
}

std::string fixed(const DecimalExpansion& value, int width, int decimals) {
  char text[kNumberTextSize];
  const int length = formatFixed(value, width, decimals, text);
  // Checked on each call, so the tests that go through this helper also check that the returned
  // length matches the terminated text.
  EXPECT_EQ(length, static_cast<int>(std::string(text).size()));
  return text;
}

// The digits and the point are those of expansion(). A width of 0 asks for no padding.
struct FixedCase {
  const char* digits;
  int point;
  bool negative;
  int width;
  int decimals;
  const char* text;
};

// The rounding looks at the decimal digits that were kept, not at the number someone once typed.
// Single 0.45 is kept as 0.44999..., so one decimal gives 0.4, while 0.25 is exact and its 5
// rounds away from zero to 0.3. In "99996" with point 3 the carry runs through 999.96 and
// lengthens the whole part to 1000.0.
TEST(FormatFixed, RoundsHalfAwayOnTheCutExpansion) {
  const FixedCase cases[] = {
      {"25", 0, false, 3, 1, "0.3"},                   // 0.25
      {"4", -1, true, 3, 1, "-0.0"},                   // -0.04: the minus stays
      {"449999988079071044", 0, false, 3, 1, "0.4"},   // single 0.45
      {"996000003814697265", 1, false, 3, 1, "10.0"},  // single 9.96
      {"123400001525878906", 2, false, 3, 1, "12.3"},  // single 12.34
      {"1", 1, false, 3, 1, "1.0"},                    // 1
      {"5", 0, true, 3, 1, "-0.5"},                    // -0.5
      {"1", 0, false, 3, 1, "0.1"},                    // 0.1
      {"499999999999", -3, false, 0, 3, "0.000"},      // 48-bit 0.0005
      {"5", -3, false, 0, 3, "0.001"},                 // 0.0005 itself rounds up
      {"421", -1, false, 0, 3, "0.042"},               // 0.0421
      {"625", -1, false, 0, 3, "0.063"},               // 0.0625
      {"4", -3, true, 0, 3, "-0.000"},                 // -0.0004
      {"99996", 3, false, 0, 1, "1000.0"},             // carry through every digit
      {"128", 0, false, 0, 3, "0.128"},
      {"1", 0, false, 6, 1, "   0.1"},        // padded to the width
      {"123456", 3, true, 4, 3, "-123.456"},  // wider than the width
      {"25", 1, false, 0, 0, "3"},            // no decimals: no point
      {"4", 0, false, 0, 0, "0"},
      {"123456789012345678", 20, false, 0, 2, "12345678901234567800.00"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(fixed(expansion(c.digits, c.point, c.negative), c.width, c.decimals), c.text)
        << c.digits << " point " << c.point << " decimals " << c.decimals;
  }
}

// Zero is an expansion without digits; its sign and its point position are ignored. That differs
// from -0.04, which has a digit and keeps its minus even when it is written as -0.0.
TEST(FormatFixed, ZeroOfEitherSignHasNoMinus) {
  EXPECT_EQ(fixed(expansion("", 0, true), 0, 3), "0.000");
  EXPECT_EQ(fixed(expansion("", 5, false), 3, 1), "0.0");
}

TEST(FormatFixed, StaysInsideTheBuffer) {
  // A number too long for the buffer becomes stars; width and decimals are limited.
  EXPECT_EQ(fixed(expansion("1", 100), 5, 1), "*****");
  // The width is limited to what the buffer holds with its terminating zero, and the number still
  // stands at the right end.
  const std::string wide = fixed(expansion("1", 1), 500, 1);
  EXPECT_EQ(wide.size(), static_cast<std::size_t>(kNumberTextSize - 1));
  EXPECT_EQ(wide.substr(wide.size() - 3), "1.0");
  // The number of decimals is limited as well, so the text ends early instead of running past the
  // buffer.
  const std::string manyDecimals = fixed(expansion("1", 1), 0, 500);
  EXPECT_LT(manyDecimals.size(), static_cast<std::size_t>(kNumberTextSize));
  EXPECT_EQ(manyDecimals.substr(0, 4), "1.00");
}

// The direct writer's text, or "" where it hands the value over.
std::string direct(const BinaryParts& value, int digits, int width, int decimals) {
  char text[kNumberTextSize];
  // A length of 0 means that the value was handed over. The string is built from the length, so
  // the buffer is not looked at in that case.
  const int length = formatFixedDirect(value, digits, width, decimals, text);
  return std::string(text, static_cast<std::size_t>(length));
}

// The reference for the direct writer: the same value goes through the exact expansion, cut to the
// same number of digits, and then through formatFixed.
std::string general(const BinaryParts& value, int digits, int width, int decimals) {
  return fixed(exactDecimalExpansion(value.negative, value.significand, value.exponent, digits),
               width, decimals);
}

// The direct writer takes a value only while its whole part and its decimals together stay below
// the given number of digits. 99999999999 has 11 digits and is written with a limit of 12;
// 100000000000 has 12 and is handed over. 2^40 with 3 decimals needs 13 + 3 = 16 digits, which is
// below 18.
TEST(FormatFixedDirect, WritesTheRoundedValueOrHandsItOver) {
  const struct {
    // Sign, significand and binary exponent: {false, 3, 10} is 3 * 2^10 = 3072.
    BinaryParts value;
    int digits;
    int width;
    int decimals;
    const char* text;  // "" where the value is handed over
  } cases[] = {
      {{false, 1, -1}, 18, 0, 0, "1"},                   // 0.5 rounds away from zero
      {{true, 1, -1}, 18, 0, 0, "-1"},
      {{false, 1, -2}, 18, 0, 1, "0.3"},                 // 0.25
      {{true, 1, -12}, 18, 0, 3, "-0.000"},              // a small negative keeps its minus
      {{true, 0, 0}, 18, 0, 3, "0.000"},                 // a negative zero has none
      {{false, 0xFFFFFFFFFFFFFFFF, -64}, 18, 0, 3, "1.000"},  // a carry into the whole part
      {{false, 1, -1100}, 18, 4, 0, "   0"},             // padded; far below 2^-128
      {{false, 0xFFFFFFFFFFFFFFFF, -154}, 18, 0, 27, "0.000000000000000000000000001"},  // * 2^-127
      {{false, 3, 10}, 18, 0, 2, "3072.00"},             // a whole number shifted left
      {{false, 25, 0}, 12, 0, 3, "25.000"},
      {{false, 99999999999, 0}, 12, 0, 0, "99999999999"},   // below 10^11, 12 digits
      {{false, 100000000000, 0}, 12, 0, 0, ""},              // 10^11 is handed over
      {{false, 1, 64}, 18, 0, 0, ""},
      {{false, 1, 60}, 18, 0, 0, ""},                        // 2^60 has 19 digits
      {{false, 1, 40}, 18, 0, 3, "1099511627776.000"},
      {{false, 1, 0}, 18, 0, kMostDirectDecimals + 1, ""},
      {{false, 1, 0}, kMostDirectDigits + 1, 0, 3, ""},
  };
  for (const auto& c : cases) {
    const std::string where = std::to_string(c.value.significand) + " * 2^" +
                              std::to_string(c.value.exponent) + " decimals " +
                              std::to_string(c.decimals);
    EXPECT_EQ(direct(c.value, c.digits, c.width, c.decimals), c.text) << where;
    // The general way still writes a text for a value that was handed over, so there is something
    // to compare only when the direct writer produced one.
    if (*c.text != '\0') {
      EXPECT_EQ(general(c.value, c.digits, c.width, c.decimals), c.text) << where;
    }
  }
}

// Significands of every width, binary exponents from far below 10^-27 to far above the
// kept digits, every digit count and decimal count it takes: the text of the general
// expansion wherever it is not handed over, which is at the documented bound only.
TEST(FormatFixedDirect, AgreesWithTheGeneralExpansion) {
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937_64 random(20261230);
  for (int i = 0; i < 200000; ++i) {
    const int bits = 1 + static_cast<int>(random() % 64);
    // The shift leaves at most the wanted number of bits, and setting the top one makes the
    // significand exactly that wide.
    const std::uint64_t significand = (random() >> (64 - bits)) | std::uint64_t{1} << (bits - 1);
    // The exponents run from -190 to 69.
    const BinaryParts value{random() % 2 == 0, significand, static_cast<int>(random() % 260) - 190};
    const int digits = 1 + static_cast<int>(random() % kMostDirectDigits);
    const int decimals = static_cast<int>(random() % (kMostDirectDecimals + 1));
    const std::string got = direct(value, digits, 0, decimals);
    const std::string expected = general(value, digits, 0, decimals);
    const std::string where = std::to_string(significand) + " * 2^" +
                              std::to_string(value.exponent) + " digits " +
                              std::to_string(digits) + " decimals " + std::to_string(decimals);
    // Handed over exactly when floor(|value| * 10^decimals) has `digits` digits or more.
    const DecimalExpansion cut = exactDecimalExpansion(false, significand, value.exponent, 24);
    // The point position counts the digits before the point, and each decimal adds one more. For
    // 2^60 without decimals that is 19 + 0, which is not below 18, so the value is handed over;
    // for 0.5 it is 0 and the value is written.
    ASSERT_EQ(got.empty(), cut.pointPosition + decimals >= digits) << where;
    if (!got.empty()) {
      ASSERT_EQ(got, expected) << where;
    }
  }
}

// The width only adds blanks on the left; 1000 in a width of 3 keeps its four digits.
TEST(FormatInteger, RightAlignsAndNeverCuts) {
  // LLONG_MIN is in the table because its magnitude does not fit a long long, so a plain change of
  // sign could not produce its digits.
  const struct {
    long long value;
    int width;
    const char* text;
  } cases[] = {
      {2, 3, "  2"},
      {150, 3, "150"},
      {1000, 3, "1000"},
      {-5, 3, " -5"},
      {0, 0, "0"},
      {14, 4, "  14"},
      {-32768, 0, "-32768"},
      {LLONG_MIN, 0, "-9223372036854775808"},
      {LLONG_MAX, 1, "9223372036854775807"},
  };
  for (const auto& c : cases) {
    char text[kNumberTextSize];
    const int length = formatInteger(c.value, c.width, text);
    EXPECT_STREQ(text, c.text) << c.value;
    EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
  }
  char text[kNumberTextSize];
  // The width is limited to the buffer less its terminating zero, as with formatFixed.
  EXPECT_EQ(formatInteger(7, 1000, text), kNumberTextSize - 1);
}

// The whole text must match: at most one sign, digits, then optionally a point with digits on both
// sides and an exponent with digits of its own. Blanks are refused at either end.
TEST(DecimalRealText, Grammar) {
  // 1E99999 is accepted because only the form is checked here; whether a value is in range is
  // decided by nearestBinary.
  for (const char* good :
       {"0", "12", "+1", "-1", "1.5", "-0.25", "1.5E3", "1e-3", "1E+03", "007.250", "1E99999"}) {
    EXPECT_TRUE(isDecimalRealText(good)) << good;
  }
  for (const char* bad :
       {"",      "+",     "-",   "1.",  ".5",  "1e", "1e+", "1x",   " 1",    "1 ",
        "1.5.2", "1e5.0", "--1", "+-1", "$1F", "E5", "1,5", "0x10", "1e5e5", "1..2"}) {
    EXPECT_FALSE(isDecimalRealText(bad)) << bad;
  }
}

// A dollar number is taken as a pattern of 32 bits, so $FFFFFFFF is -1 and not an overflow. A
// minus is applied to the result: -$80000000 comes back as INT32_MIN, whose negation in 32 bits is
// the same pattern.
TEST(IntegerText, AcceptsDecimalAndDollarHex) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},
      {"70000", 70000},
      {"-32768", -32768},
      {"+12", 12},
      {"$1F", 31},
      {"$1f", 31},
      {"-$1F", -31},
      {"+$10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$00000001", 1},
      {"$000000001", 1},  // the value decides, not the number of digits
      {"$0000000000FFFFFFFF", -1},
      {"-$00000000080000000", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"0002147483647", INT32_MAX},
  };
  for (const auto& c : cases) {
    // Starts with a value that no case expects, so a parser that returned true without storing a
    // result would be caught.
    std::int32_t value = 12345;
    EXPECT_TRUE(parseIntegerText(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Decimal text is held to the signed range, so 2147483648 is refused although $80000000 is
// accepted. $100000000 needs 33 bits, and a zero in front of it does not help. The sign belongs
// before the dollar, which rules out $-1.
TEST(IntegerText, RefusesEverythingElse) {
  for (const char* bad : {"",   "+",   "-",          "$",           "1x",          "1.",   ".5",
                          "1e", "1E5", "$123456789", "$100000000", "$0100000000", "$G",          "$-1",         "$+1",  "-+1",
                          "1 ", " 1",  "2147483648", "-2147483649", "99999999999", "$1F ", "1$"}) {
    std::int32_t value = 12345;
    EXPECT_FALSE(parseIntegerText(bad, value)) << bad;
  }
}

// The input is significand * 2^exponent with the number of digits to keep; the expected digits and
// point are in the same form that expansion() builds.
struct ExpansionCase {
  std::uint64_t significand;
  int exponent;
  int digits;
  const char* expected;
  int point;
};

// Cutting means that later digits are dropped whatever they are: 19 kept to one digit is "1" with
// point 2, which reads as 10 and not as 20. Zeros at the end are removed after the cut, so 48-bit
// 0.1 kept to 12 digits is just "1".
TEST(ExactDecimalExpansion, KnownValuesCutNotRounded) {
  const ExpansionCase cases[] = {
      {13421773, -27, 18, "100000001490116119", 0},           // single 0.1
      {15099494, -25, 18, "449999988079071044", 0},           // single 0.45
      {0xFFFFFFFFFFFFFFFF, 0, 18, "184467440737095516", 20},  // ...5161 cut, not ...5162
      {19, 0, 1, "1", 2},                                     // 19 cut to one digit
      {1, -149, 24, "140129846432481707092372", -44},         // smallest single
      {0xFFFFFF, 104, 18, "340282346638528859", 39},          // largest single
      {1, 200, 24, "160693804425899027554196", 61},
      {1, -200, 24, "622301527786114170714406", -60},
      {0xFFFFFFFFFFFFFFFF, -1100, 24, "135807730621777428159766", -311},
      {1, 1100, 24, "135829852904938584927735", 332},
      {562949953421, -50, 12, "499999999999", -3},  // 48-bit 0.0005
      {879609302221, -43, 12, "1", 0},              // 48-bit 0.1: 0.1000000000000|227
      {5, -1, 12, "25", 1},
      {1000, 0, 12, "1", 4},  // trailing zeros dropped
  };
  for (const ExpansionCase& c : cases) {
    const DecimalExpansion value =
        exactDecimalExpansion(false, c.significand, c.exponent, c.digits);
    EXPECT_EQ(digitsOf(value), c.expected) << c.significand << " * 2^" << c.exponent;
    EXPECT_EQ(value.pointPosition, c.point) << c.significand << " * 2^" << c.exponent;
  }
}

TEST(ExactDecimalExpansion, ZeroAndSign) {
  // A zero has no digits whatever its exponent, but the sign is still recorded. It is the writer
  // that leaves out the minus.
  const DecimalExpansion negativeZero = exactDecimalExpansion(true, 0, 5, 18);
  EXPECT_EQ(negativeZero.count, 0);
  EXPECT_TRUE(negativeZero.negative);
  const DecimalExpansion minusOne = exactDecimalExpansion(true, 1, 0, 18);
  EXPECT_TRUE(minusOne.negative);
  EXPECT_EQ(digitsOf(minusOne), "1");
  EXPECT_EQ(minusOne.pointPosition, 1);
}

// The C library prints a long double's exact expansion when given enough digits.
TEST(ExactDecimalExpansion, AgreesWithTheExactPrintedExpansion) {
  std::mt19937_64 random(20240611);
  // Room for the 600 decimals asked for below, together with the sign, the point and the exponent.
  static char printed[1200];
  for (int i = 0; i < 5000; ++i) {
    const int width = 1 + static_cast<int>(random() % 64);
    std::uint64_t significand = random() >> (64 - width);
    // Sets the top bit, so the significand has exactly the chosen width and is never zero.
    significand |= std::uint64_t{1} << (width - 1);
    // The exponents stay within -200 to 200, where 600 decimals are more than enough to print the
    // value exactly.
    const int exponent = static_cast<int>(random() % 401) - 200;
    const int digits = 1 + static_cast<int>(random() % DecimalExpansion::kMaxDigits);
    // ldexp only changes the exponent, so the value is exact as long as long double keeps all 64
    // bits of the significand.
    const long double value = std::ldexp(static_cast<long double>(significand), exponent);
    std::snprintf(printed, sizeof printed, "%.600Le", value);
    // d.dddd...e+XX: the exact digits, then trailing zeros.
    std::string mantissa(printed, std::string(printed).find('e'));
    // Removes the point after the first digit, which leaves the plain digit string.
    mantissa.erase(1, 1);
    std::string expected = mantissa.substr(0, static_cast<std::size_t>(digits));
    // The expansion drops its zeros at the end, so the printed digits must lose theirs before the
    // two are compared.
    while (!expected.empty() && expected.back() == '0') {
      expected.pop_back();
    }
    // The printed form has one digit before the point and the expansion has none, so the position
    // is one more than the exponent: 1 is printed with e+00 and has its point at 1.
    const int point =
        std::atoi(std::string(printed).substr(std::string(printed).find('e') + 1).c_str()) + 1;
    const DecimalExpansion got = exactDecimalExpansion(false, significand, exponent, digits);
    ASSERT_EQ(digitsOf(got), expected) << significand << " * 2^" << exponent;
    ASSERT_EQ(got.pointPosition, point) << significand << " * 2^" << exponent;
  }
}

// Nonzero values below 1E-80 count as zero and those from 1E60 up as too large. The size of the
// value decides and not its written exponent: 0E99999 is zero, and the long fraction without an
// exponent is still finite.
TEST(NearestBinary, RangeLimitsAndZeros) {
  using Kind = NearestBinary::Kind;
  const struct {
    const char* text;
    Kind kind;
  } cases[] = {
      {"0", Kind::zero},
      {"-0.000", Kind::zero},
      {"0E99999", Kind::zero},
      {"1E-99999", Kind::zero},
      {"9E-81", Kind::zero},
      {"1E-80", Kind::finite},
      {"9.99E59", Kind::finite},
      {"1E60", Kind::tooLarge},
      {"1E99999", Kind::tooLarge},
      {"-1E99999", Kind::tooLarge},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000001",
       Kind::finite},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearestBinary(c.text, 40, TieRule::awayFromZero).kind, c.kind) << c.text;
  }
  // The sign is reported for a zero and for a value that is too large, not only for finite ones.
  EXPECT_TRUE(nearestBinary("-0", 40, TieRule::awayFromZero).negative);
  EXPECT_TRUE(nearestBinary("-1E99999", 64, TieRule::toEven).negative);
}

TEST(NearestBinary, SmallExactValues) {
  // The significand fills the requested number of bits, so its top bit is set. 2.5 in 4 bits is 10
  // * 2^-2 and not 5 * 2^-1; 1.25 in 8 bits is 160 * 2^-7.
  const struct {
    const char* text;
    int bits;
    std::uint64_t significand;
    int exponent;
  } cases[] = {
      {"1", 40, std::uint64_t{1} << 39, -39},
      {"-2.5", 4, 10, -2},
      {"1048576", 40, std::uint64_t{1} << 39, -19},
      {"0.375E1", 2, 2, 1},  // 3.75: halfway between 3 and 4, away gives 4
      {"1e3", 10, 1000, 0},
      {"+00012.5000e-1", 8, 160, -7},  // 1.25
  };
  for (const auto& c : cases) {
    const NearestBinary value = nearestBinary(c.text, c.bits, TieRule::awayFromZero);
    EXPECT_EQ(value.kind, NearestBinary::Kind::finite) << c.text;
    EXPECT_EQ(value.significand, c.significand) << c.text;
    EXPECT_EQ(value.exponent, c.exponent) << c.text;
  }
  EXPECT_TRUE(nearestBinary("-2.5", 4, TieRule::awayFromZero).negative);
}

// The compiler's 128-bit integer; __extension__ keeps pedantic warnings quiet. The callers need it
// because a 65-bit value times 5^20 takes about 112 bits.
__extension__ typedef unsigned __int128 Wide;

// odd * 2^-fractionBits written exactly in decimal: odd * 5^fractionBits with the point
// fractionBits places from the right.
std::string exactText(Wide odd, int fractionBits) {
  // The product must stay within 128 bits. That holds for the values used below, with at most 65
  // bits and 20 fraction bits.
  Wide scaled = odd;
  for (int i = 0; i < fractionBits; ++i) {
    scaled *= 5;
  }
  // The digits come last first; at least one stands before the point.
  std::string reversed;
  for (; scaled != 0; scaled /= 10) {
    reversed += static_cast<char>('0' + static_cast<int>(scaled % 10));
  }
  // Zeros are added until there is one digit more than there are decimals. 1 with 2 fraction bits
  // gives 25, is filled to 025 and becomes 0.25.
  while (static_cast<int>(reversed.size()) <= fractionBits) {
    reversed += '0';
  }
  std::string digits;
  for (std::size_t i = reversed.size(); i-- > 0;) {
    digits += reversed[i];
    // The index i is the number of digits still to come, so the point goes in when exactly
    // fractionBits remain. 5 with 2 fraction bits gives 125 and becomes 1.25, which is 5/4.
    if (fractionBits > 0 && i == static_cast<std::size_t>(fractionBits)) digits += '.';
  }
  return digits;
}

// A value with one bit more than the format keeps, its last bit set, lies halfway.
TEST(NearestBinary, HalfwayCasesFollowTheTieRule) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    // Alternates between the two significand widths under test.
    const int bits = i % 2 == 0 ? 40 : 64;
    const int fractionBits = static_cast<int>(random() % 21);
    // The top bit at position bits gives the value one bit more than the format keeps, random bits
    // fill the middle, and the last bit is always set. The exact value therefore lies midway
    // between two neighbours of the format.
    const Wide odd =
        (static_cast<Wide>(1) << bits) | (static_cast<Wide>(random()) << 1 >> (65 - bits)) | 1U;
    const std::string text = exactText(odd, fractionBits);
    const Wide down = odd >> 1;
    // Of the two neighbours down and down + 1, the one whose last bit is 0.
    const Wide even = (down & 1U) == 0 ? down : down + 1;
    for (const TieRule rule : {TieRule::awayFromZero, TieRule::toEven}) {
      const Wide expected = rule == TieRule::awayFromZero ? down + 1 : even;
      const NearestBinary value = nearestBinary(text, bits, rule);
      // Rounding up can turn a significand of all ones into 2^bits, which no longer fits. It is
      // then halved and the exponent raised by one.
      const int carry = expected >> bits != 0 ? 1 : 0;
      ASSERT_EQ(static_cast<Wide>(value.significand), expected >> carry) << text;
      // Dropping the last bit of odd halves it, so the exponent is one higher than that of odd
      // itself, which is -fractionBits.
      ASSERT_EQ(value.exponent, 1 - fractionBits + carry) << text;
    }
    // Just above and just below the halfway point.
    const std::string justAbove = text + (fractionBits > 0 ? "" : ".") + "000000000000000000001";
    const NearestBinary above = nearestBinary(justAbove, bits, TieRule::toEven);
    // The rule is toEven, yet the result must be down + 1 even where down is even: past the
    // midpoint there is no tie left to break. The shift undoes a possible carry, so one comparison
    // covers both cases.
    ASSERT_EQ(static_cast<Wide>(above.significand) << (above.exponent + fractionBits - 1), down + 1)
        << text;
    // Beyond the digits kept exactly, a digit that is not 0 still counts.
    const std::string farAbove = text + (fractionBits > 0 ? "" : ".") + std::string(170, '0') + "1";
    // The deciding digit stands 170 places further on. A reader that simply forgot the later
    // digits would see a tie and could choose down.
    const NearestBinary far = nearestBinary(farAbove, bits, TieRule::toEven);
    ASSERT_EQ(static_cast<Wide>(far.significand) << (far.exponent + fractionBits - 1), down + 1)
        << farAbove;
  }
}

// The C library's reading of decimal text to long double is correctly rounded, ties to
// even: the 64-bit rule must give the same bits.
TEST(NearestBinary, SixtyFourBitsAgreeWithTheLibraryReader) {
  // The bits can only be compared where long double has a 64-bit significand, as in the x87
  // format.
  if (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "long double has another significand here";
  }
  std::mt19937_64 random(99);
  for (int i = 0; i < 5000; ++i) {
    std::string text = random() % 2 == 0 ? "-" : "";
    // The last 100 rounds use up to 200 digits, to reach texts longer than the usual ones.
    const int digits = 1 + static_cast<int>(random() % (i < 4900 ? 30 : 200));
    // At most 30 digits before the point and exponents up to 25 keep below 10^60.
    const int point = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(digits, 30)));
    for (int d = 0; d < digits; ++d) {
      // When point equals digits, the loop ends before a point is written, so the text never ends
      // its mantissa in a bare point, which the grammar refuses.
      if (d == point) {
        text += '.';
      }
      text += static_cast<char>('0' + random() % 10);
    }
    text += 'e';
    // The exponents run from -40 to 25.
    text += std::to_string(static_cast<int>(random() % 66) - 40);
    const long double library = std::strtold(text.c_str(), nullptr);
    const NearestBinary value = nearestBinary(text, 64, TieRule::toEven);
    // Happens when the random digits are all zeros. The comparison of significands below needs a
    // nonzero value, so the round ends here.
    if (library == 0.0L) {
      ASSERT_EQ(value.kind, NearestBinary::Kind::zero) << text;
      continue;
    }
    ASSERT_EQ(value.kind, NearestBinary::Kind::finite) << text;
    int exponent = 0;
    // frexp gives a fraction from 0.5 up to but not including 1. Times 2^64 that is an integer
    // with its top bit set, the same form that nearestBinary returns, and the exponent drops by 64
    // in turn.
    const long double fraction = std::frexp(std::fabs(library), &exponent);
    ASSERT_EQ(value.significand, static_cast<std::uint64_t>(std::ldexp(fraction, 64))) << text;
    ASSERT_EQ(value.exponent, exponent - 64) << text;
    ASSERT_EQ(value.negative, std::signbit(library)) << text;
  }
}

TEST(Conversions, TouchNoHeap) {
  // A static array and not a std::string, so that the test's own data does not allocate.
  static const char kLongText[] =
      "-123456789012345678901234567890123456789012345678901234567890.123456789012345678901234567"
      "890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567"
      "8901234567890E-75";
  // Nothing but the conversions may run between the two counts. Their results are kept in local
  // variables and checked only afterwards, since the checks themselves might allocate.
  const int before = heapAllocations();
  char text[kNumberTextSize];
  std::int32_t integer = 0;
  // The widest significand at both ends of the exponent range, to make the expansions work with
  // their longest numbers.
  const DecimalExpansion tiny = exactDecimalExpansion(true, ~std::uint64_t{0}, -1100, 24);
  const DecimalExpansion huge = exactDecimalExpansion(false, ~std::uint64_t{0}, 1100, 24);
  const NearestBinary fromLong = nearestBinary(kLongText, 64, TieRule::toEven);
  const NearestBinary fromShort = nearestBinary("0.128", 40, TieRule::awayFromZero);
  formatFixed(tiny, 10, 3, text);
  formatFixed(huge, 0, 3, text);
  formatInteger(-1234567, 9, text);
  const bool parsedInteger = parseIntegerText("$7FFF", integer);
  const bool grammar = isDecimalRealText(kLongText);
  EXPECT_EQ(heapAllocations(), before);
  // These checks show that the conversions really did their work and did not just return early
  // without allocating.
  EXPECT_EQ(tiny.count, 24);
  EXPECT_EQ(huge.pointPosition, 351);  // (2^64 - 1) * 2^1100 has 351 digits
  EXPECT_EQ(fromLong.kind, NearestBinary::Kind::finite);
  EXPECT_EQ(fromShort.kind, NearestBinary::Kind::finite);
  EXPECT_TRUE(parsedInteger && grammar);
  EXPECT_EQ(integer, 0x7FFF);
}

}  // namespace
