// Real in both programs: the parameters' defaults as the nearest Real, the readers' text
// to Real, and the writers' fixed-point text of a Real. In zorvane also Single itself:
// extended evaluation, one rounding on storing, the range report.
#include "core/real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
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

// The writers' text of a Real, which must be the text of its decimal expansion.
std::string written(Real value, int width, int decimals) {
  char text[kNumberTextSize];
  const int length = formatFixed(value, width, decimals, text);
  char byExpansion[kNumberTextSize];
  formatFixed(decimalExpansion(value), width, decimals, byExpansion);
  EXPECT_STREQ(text, byExpansion);
  return std::string(text, static_cast<std::size_t>(length));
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
      {"99999999.9996", 0, 3, "100000000.000", "100000000.000"},
      // Digits beyond the build's count are cut before rounding: the writer hands these on.
      {"1099511627775", 0, 0, "1099511627776", "1099511627770"},
      {"-1152921504606846976", 0, 1, "-1152921504606846970.0", "-1152921504600000000.0"},
      {"1E30", 0, 0, "1000000015047466210000000000000", "999999999999000000000000000000"},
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

// A float's parts decoded here on their own, for the general expansion.
BinaryParts partsOf(float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  const int field = static_cast<int>(bits >> 23 & 0xFF);
  const std::uint32_t significand = (bits & 0x7FFFFF) | (field != 0 ? 0x800000U : 0);
  return {(bits >> 31) != 0, significand, field != 0 ? field - 150 : -149};
}

bool isStored(float f) { return (std::bit_cast<std::uint32_t>(f) >> 23 & 0xFF) != 0xFF; }

// The writers' expansion of a single is the exact one cut after 18 digits, by whichever
// computation it takes: every 4099th bit pattern of both signs, and the ends of the short
// path (lowest set bits 2^-44 and 2^-45, values from 2^24 on).
TEST(SingleExpansion, IsTheExactExpansionCutAfter18Digits) {
  const auto expectExact = [](float f) {
    if (!isStored(f)) return;
    const BinaryParts parts = partsOf(f);
    const DecimalExpansion expected =
        exactDecimalExpansion(parts.negative, parts.significand, parts.exponent, 18);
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

// The text of a single as the general expansion gives it, and as the writer of a Run forms
// it straight from the binary parts (empty where it hands the value over).
void expansionText(float f, int decimals, char (&text)[kNumberTextSize]) {
  const BinaryParts parts = partsOf(f);
  formatFixed(exactDecimalExpansion(parts.negative, parts.significand, parts.exponent, 18), 0,
              decimals, text);
}

int directText(float f, int decimals, char (&text)[kNumberTextSize]) {
  text[0] = '\0';
  return formatFixedDirect(Single::fromFloat(f).binaryParts(), Single::kExpansionDigits, 0,
                           decimals, text);
}

// Where the writer hands a single over at `decimals`: from 10^(17 - decimals) on, where
// floor(|f| * 10^decimals) has 18 digits (no float lies between that power and its double),
// and the patterns never stored.
bool handedOver(float f, int decimals) {
  return !isStored(f) || std::fabs(static_cast<double>(f)) >= std::pow(10.0, 17 - decimals);
}

// Every 40009th bit pattern, at decimal counts from none to the most the writer takes, and
// the ends of the ranges it takes: the writers' text is the expansion's, by whichever way.
TEST(SingleText, IsTheTextOfTheExpansionAtEveryDecimalCount) {
  // Around 1/2000 (0.000 or 0.001), 10^14 (3 decimals handed over) and 10^17 (none).
  std::vector<float> values = {0x1p-149F,      0x1.0624dcp-11F, 0x1.0624dep-11F, 0x1.6bcc40p46F,
                               0x1.6bcc42p46F, 0x1.634578p56F,  0x1.63457ap56F,  FLT_MAX,
                               -FLT_MAX,       0.0F,            -0.0F};
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFU; bits += 40009) {
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  // 10 and 11: the last count whose scaled significand is formed in 64 bits, and the first in 128.
  for (const int decimals : {0, 1, 3, 7, 10, 11, 17, kMostDirectDecimals, kMostDirectDecimals + 1}) {
    for (const float f : values) {
      char direct[kNumberTextSize];
      ASSERT_EQ(directText(f, decimals, direct) == 0,
                handedOver(f, decimals) || decimals > kMostDirectDecimals)
          << f << " decimals " << decimals;
      char expected[kNumberTextSize];
      if (isStored(f)) {
        expansionText(f, decimals, expected);
      } else {  // shown as the largest single
        expansionText(std::copysign(FLT_MAX, f), decimals, expected);
      }
      ASSERT_EQ(written(Single::fromFloat(f), 0, decimals), expected)
          << f << " decimals " << decimals;
    }
  }
}

// What the writer of a Run makes of one positive float at its 3 decimals, and of its
// negative, against the general expansion; a failure's description, or "".
std::string checkEveryFloatAt3Decimals(std::uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  char direct[kNumberTextSize];
  const int length = directText(f, 3, direct);
  if ((length != 0) == handedOver(f, 3)) {
    return length != 0 ? "taken, not handed over" : "handed over";
  }
  if (length == 0) return "";
  const auto same = [](const char* a, const char* b, int n) { return std::memcmp(a, b, n) == 0; };
  // The sign written apart: a negative's text is its positive's with a minus in front.
  char negative[kNumberTextSize];
  const int minus = f == 0.0F ? 0 : 1;
  if (directText(-f, 3, negative) != length + minus || (minus == 1 && negative[0] != '-') ||
      !same(negative + minus, direct, length)) {
    return std::string("its negative is written ") + negative;
  }
  // Below 1/2000 the rounded expansion is 0.000, as the cut never exceeds the value (the
  // range's top and every 40009th float of it are compared with the expansion above).
  if (static_cast<double>(f) * 2000 < 1) {
    return length == 5 && same(direct, "0.000", 5) ? "" : std::string("written ") + direct;
  }
  char expected[kNumberTextSize];
  expansionText(f, 3, expected);
  if (std::strcmp(direct, expected) != 0) {
    return std::string("written ") + direct + ", the expansion gives " + expected;
  }
  return "";
}

// Every positive float, and so its negative, spread over the machine's threads: about a
// minute of two processors, so only the main build's tests take it (see the Makefile).
TEST(SingleText, EveryFloatIsTheTextOfItsExpansionAt3Decimals) {
  constexpr std::uint32_t kChunk = 1U << 20;
  constexpr std::uint32_t kChunks = 0x80000000U / kChunk;
  std::atomic<std::uint32_t> nextChunk{0};
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  const auto work = [&] {
    for (std::uint32_t chunk = nextChunk++; chunk < kChunks; chunk = nextChunk++) {
      for (std::uint32_t bits = chunk * kChunk; bits < (chunk + 1) * kChunk; ++bits) {
        const std::string failure = checkEveryFloatAt3Decimals(bits);
        if (failure.empty()) continue;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", bits);
        const std::lock_guard<std::mutex> lock(failuresMutex);
        failures.push_back(std::string(hex) + ": " + failure);
        if (failures.size() >= 10) return;
      }
    }
  };
  std::vector<std::thread> threads(std::max(1U, std::thread::hardware_concurrency()));
  for (std::thread& thread : threads) thread = std::thread(work);
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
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
