// Real in both programs: the parameters' defaults as the nearest Real, the readers' text
// to Real, and the writers' fixed-point text of a Real. In zorvane also Single itself:
// extended evaluation, one rounding on storing, the range report.
#include "core/real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr bool kReal48 = ZORVANE_REAL48 != 0;

// The stored bits: the six bytes of a SixByteReal, the float's bit pattern of a Single.
std::string storedBits(Real value) {
  char text[40];
#if ZORVANE_REAL48
  const SixByteReal::Bytes bytes = value.bytes();
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
#else
  std::uint32_t bits = 0;
  const float stored = value.value();
  std::memcpy(&bits, &stored, sizeof bits);
  std::snprintf(text, sizeof text, "%08X", bits);
#endif
  return text;
}

Real parsed(const char* text) {
  Real value;
  EXPECT_TRUE(parseRealText(text, value)) << text;
  return value;
}

std::string written(Real value, int width, int decimals) {
  char text[kNumberTextSize];
  formatFixed(decimalExpansion(value), width, decimals, text);
  return text;
}

TEST(RealDefaults, AreTheNearestReal) {
  const struct {
    const char* text;
    double value;
    const char* single;
    const char* six;
  } cases[] = {
      {"0.1", 0.1, "3DCCCCCD", "7D CD CC CC CC 4C"},
      {"0.9", 0.9, "3F666666", "80 66 66 66 66 66"},
      {"1.0", 1.0, "3F800000", "81 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    const char* expected = kReal48 ? c.six : c.single;
    EXPECT_EQ(storedBits(parsed(c.text)), expected) << c.text;
    // A literal stored in a Real lands on the same value.
    EXPECT_EQ(storedBits(Real(c.value)), expected) << c.text;
  }
}

TEST(RealText, ReadsTheGrammarWithinTheRange) {
  const struct {
    const char* text;
    bool single;
    bool six;
  } cases[] = {
      {"1", true, true},
      {"-2.5E-3", true, true},
      {"+7e2", true, true},
      {"1E-99999", true, true},
      {"0E99999", true, true},
      {"2E38", true, false},
      {"3.4028235E38", true, false},  // the largest single
      {"1E39", false, false},
      {"-1E39", false, false},
      {"1E99999", false, false},
      {"1x", false, false},
      {"", false, false},
      {"+", false, false},
      {"1.", false, false},
      {".5", false, false},
      {"1e", false, false},
      {" 1", false, false},
      {"$10", false, false},
  };
  for (const auto& c : cases) {
    Real value = Real(42);
    const bool expected = kReal48 ? c.six : c.single;
    EXPECT_EQ(parseRealText(c.text, value), expected) << c.text;
    if (!expected) {
      EXPECT_EQ(storedBits(value), storedBits(Real(42))) << c.text << " changed the value";
    }
  }
  EXPECT_EQ(storedBits(parsed("1E-99999")), storedBits(Real(0)));
  EXPECT_EQ(storedBits(parsed("-2.5E-3")), storedBits(Real(-0.0025)));
}

TEST(RealWriters, RoundHalfAwayOnTheCutExpansion) {
  const struct {
    const char* text;
    int width;
    int decimals;
    const char* single;  // from the 18-digit expansion of the float
    const char* six;     // from the 12-digit expansion of the SixByteReal
  } cases[] = {
      {"0.25", 3, 1, "0.3", "0.3"},
      {"-0.04", 3, 1, "-0.0", "-0.0"},
      {"0.45", 3, 1, "0.4", "0.4"},  // 0.449999988... and 0.449999999999...
      {"9.96", 3, 1, "10.0", "10.0"},
      {"12.34", 3, 1, "12.3", "12.3"},
      {"1", 3, 1, "1.0", "1.0"},
      {"0.1", 3, 1, "0.1", "0.1"},
      {"0.9", 3, 1, "0.9", "0.9"},
      {"-0.5", 3, 1, "-0.5", "-0.5"},
      {"0.0005", 0, 3, "0.001", "0.000"},  // 0.000500000023... and 0.000499999999999...
      {"0.0421", 0, 3, "0.042", "0.042"},
      {"0.0625", 0, 3, "0.063", "0.063"},
      {"-0.0004", 0, 3, "-0.000", "-0.000"},
      {"-0", 3, 1, "0.0", "0.0"},          // a zero of either sign has no minus
      {"-1E-50", 0, 3, "0.000", "0.000"},  // so has a value that became zero
      {"0.128", 0, 3, "0.128", "0.128"},
      {"2.5", 0, 0, "3", "3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(parsed(c.text), c.width, c.decimals), kReal48 ? c.six : c.single) << c.text;
  }
}

TEST(RealWriters, ExpansionCarriesTheBuildsDigits) {
  const DecimalExpansion tenth = decimalExpansion(parsed("0.1"));
  // 0.100000001490116119384... and 0.1000000000000227...
  EXPECT_EQ(std::string(tenth.digits, static_cast<std::size_t>(tenth.count)),
            kReal48 ? "1" : "100000001490116119");
  const DecimalExpansion third = decimalExpansion(parsed("0.3333333333333333333333"));
  EXPECT_EQ(third.count, kReal48 ? 12 : 18);
  EXPECT_EQ(third.pointPosition, 0);
}

#if !ZORVANE_REAL48

struct RangeErrors {
  static inline std::vector<int> seen;
  static void record(int errorNumber) { seen.push_back(errorNumber); }
};

class SingleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RangeErrors::seen.clear();
    Single::setRangeHandler(&RangeErrors::record);
  }
  void TearDown() override { Single::setRangeHandler(nullptr); }
};

TEST_F(SingleTest, ExpressionsRoundOnlyWhenStored) {
  const Single one = 1.0;
  const Single tiny = std::ldexp(1.0, -24);  // half the last place of 1
  // In float, each addition would fall back to 1 (halfway, to even).
  volatile float floatOnly = 1.0F;
  floatOnly = floatOnly + tiny.value();
  floatOnly = floatOnly + tiny.value();
  EXPECT_EQ(floatOnly, 1.0F);
  const Single sum = one + tiny + tiny;
  EXPECT_EQ(sum.value(), 1.0F + std::ldexp(1.0F, -23));

  // A product beyond the single range inside an expression is no overflow.
  const Single big = 1e30;
  const Single factor = 1e10;
  const Single back = big * factor / factor;
  EXPECT_EQ(back.value(), big.value());
  EXPECT_TRUE(RangeErrors::seen.empty());
}

TEST_F(SingleTest, StoringRoundsToNearestEven) {
  // 1 + 2^-24 is halfway: to even gives 1; 1 + 3 * 2^-24 is halfway too and goes up.
  const Evaluation one = 1;
  EXPECT_EQ(Single(one + 0x1p-24).value(), 1.0F);
  EXPECT_EQ(Single(one + 3 * 0x1p-24).value(), 1.0F + 0x1p-22F);
  EXPECT_EQ(Single(one + 0x1p-24 + 0x1p-60).value(), 1.0F + 0x1p-23F);
}

// Infinity read at run time: an optimiser cannot fold `-inf + inf` made of it, and some
// fold it to a positive NaN where the hardware gives the negative default NaN.
Evaluation runTimeInfinity() {
  static volatile double infinity = INFINITY;
  return Evaluation(infinity);
}

TEST_F(SingleTest, StoringBeyondTheRangeReportsAndSaturates) {
  const Evaluation midpoint = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
  const struct {
    Evaluation value;
    float stored;
  } cases[] = {
      {midpoint, FLT_MAX},
      {-midpoint, -FLT_MAX},
      {1e39, FLT_MAX},
      {-INFINITY, -FLT_MAX},
      {static_cast<double>(NAN), FLT_MAX},
      {-runTimeInfinity() + runTimeInfinity(), -FLT_MAX},  // invalid: a negative NaN
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Single(c.value).value(), c.stored) << toFloat(c.value);
  }
  EXPECT_EQ(RangeErrors::seen, std::vector<int>(std::size(cases), 205));
  RangeErrors::seen.clear();
  const Evaluation justBelow = midpoint - 0x1p64;  // the last place of the extended value
  EXPECT_EQ(Single(justBelow).value(), FLT_MAX);
  EXPECT_EQ(Single(-justBelow).value(), -FLT_MAX);
  const Single big = 1e30;
  const Single product = big * big;
  EXPECT_EQ(product.value(), FLT_MAX);
  EXPECT_EQ(RangeErrors::seen, std::vector<int>{205});
}

TEST_F(SingleTest, TextGoesToTheNearestExtendedFirst) {
  const struct {
    const char* text;
    float stored;
  } cases[] = {
      // Just above the halfway point 1 + 2^-24, but the nearest extended value is that
      // point itself, which then rounds to even.
      {"1.00000005960464477539062501", 1.0F},
      // 2^64 + 2^40 + 1: halfway between two extended values, to even gives 2^64 + 2^40,
      // halfway between two singles, to even gives 2^64.
      {"18446745173221179393", 0x1p64F},
      {"18446745173221179395", 0x1.000002p64F},
      {"3.4028235677973366E38", FLT_MAX},  // just below the midpoint to 2^128
      {"1E-50", 0.0F},
      {"1.4E-45", 0x1p-149F},  // the smallest subnormal single
  };
  for (const auto& c : cases) {
    Single value;
    ASSERT_TRUE(Single::fromDecimalText(c.text, value)) << c.text;
    EXPECT_EQ(value.value(), c.stored) << c.text;
  }
  Single value = 3.0;
  EXPECT_FALSE(Single::fromDecimalText("3.4028235677973367E38", value));
  EXPECT_FALSE(Single::fromDecimalText("-3.5E38", value));
  EXPECT_EQ(value.value(), 3.0F);
  EXPECT_TRUE(std::signbit(parsed("-0").value()));
  EXPECT_TRUE(RangeErrors::seen.empty());
}

// The writers' expansion of a single is the exact one cut after 18 digits, by whichever
// computation it takes: every 4099th bit pattern of both signs, and the ends of the short
// path (lowest set bits 2^-44 and 2^-45, values from 2^24 on).
TEST(SingleExpansion, IsTheExactExpansionCutAfter18Digits) {
  const auto expectExact = [](float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const int field = static_cast<int>(bits >> 23 & 0xFF);
    if (field == 0xFF) return;
    const std::uint32_t significand = (bits & 0x7FFFFF) | (field != 0 ? 0x800000U : 0);
    const int exponent = field != 0 ? field - 150 : -149;
    const DecimalExpansion expected =
        exactDecimalExpansion((bits >> 31) != 0, significand, exponent, 18);
    const DecimalExpansion actual = Single::fromFloat(f).decimalExpansion();
    ASSERT_EQ(std::string(actual.digits, static_cast<std::size_t>(actual.count)),
              std::string(expected.digits, static_cast<std::size_t>(expected.count)))
        << f;
    ASSERT_EQ(actual.count, expected.count) << f;
    ASSERT_EQ(actual.negative, expected.negative) << f;
    if (expected.count > 0) {
      ASSERT_EQ(actual.pointPosition, expected.pointPosition) << f;
    }
  };
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFU; bits += 4099) {
    expectExact(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  for (const float f : {0x1p-44F, 0x1.800002p-21F, 0x1p-45F, 0x1.fffffep-21F, 0x1.fffffep23F,
                        0x1p24F, 0x1.000002p24F, -0.0625F, 1.0F, 0.0F, -0.0F, 1e-3F,
                        9.999999e-4F}) {
    expectExact(f);
  }
}

TEST(SingleTrunc, CutsTowardZeroAndSaturates) {
  const struct {
    double value;
    std::int16_t expected;
  } cases[] = {
      {0.0, 0},
      {0.99, 0},
      {-0.99, 0},
      {2.5, 2},
      {-2.5, -2},
      {32766.9, 32766},
      {32767.5, 32767},
      {40000.0, 32767},
      {-32768.9, -32768},
      {-1e20, -32768},
      {INFINITY, 32767},
      {-INFINITY, -32768},
      {NAN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncToInt16(Evaluation(c.value)), c.expected) << c.value;
  }
}

// The cut of a product of two singles, worked in a double, is the cut of the product as
// every expression forms it: for the meters' 50 and other factors against every whole
// number near 0 and the 16-bit bounds, the singles beside them, halves, subnormals,
// infinities, NaNs and random bits.
TEST(SingleTrunc, AProductIsCutAsItsEvaluationIs) {
  std::vector<float> values = {0.0F, FLT_TRUE_MIN, FLT_MIN, FLT_MAX, INFINITY, NAN, 0.5F};
  for (int whole = -32770; whole <= 32770; whole += whole > -32760 && whole < 32760 ? 997 : 1) {
    const auto at = static_cast<float>(whole);
    values.insert(values.end(), {at, std::nextafter(at, 0.0F), std::nextafter(at, INFINITY),
                                 std::nextafter(at, -INFINITY), at + 0.5F});
  }
  std::mt19937 random(30);
  for (int n = 0; n < 2000; ++n) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  for (const float a : {50.0F, 1.0F, -0.5F, 0x1p-60F, 3.1F}) {
    for (const float value : values) {
      for (const float b : {value, -value, value / 50.0F}) {
        const Single x = Single::fromFloat(a), y = Single::fromFloat(b);
        EXPECT_EQ(truncProductToInt16(x, y), truncToInt16(x * y)) << a << " * " << b;
      }
    }
  }
}

TEST(SingleExpansion, SubnormalsAndSign) {
  const DecimalExpansion smallest = Single::fromFloat(0x1p-149F).decimalExpansion();
  EXPECT_EQ(std::string(smallest.digits, static_cast<std::size_t>(smallest.count)),
            "140129846432481707");
  EXPECT_EQ(smallest.pointPosition, -44);
  const DecimalExpansion minusTwo = Single(-2.0).decimalExpansion();
  EXPECT_TRUE(minusTwo.negative);
  EXPECT_EQ(std::string(minusTwo.digits, static_cast<std::size_t>(minusTwo.count)), "2");
}

#endif  // !ZORVANE_REAL48

}  // namespace
