// Extended: the edges of the format on every machine, and where the hardware has the
// format, every operation against it on generated operands (ZORVANE_EXTENDED_OPERANDS
// of them per operation, by default a count that takes a few seconds).
#include "core/extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/extended_lanes.h"
#include "every_vector_width.h"

namespace {

std::string hex(Extended value) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, value.signExponent(), value.significand());
  return text;
}

std::string hex(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", std::bit_cast<std::uint32_t>(value));
  return text;
}

Extended bits(std::uint16_t signExponent, std::uint64_t significand) {
  return Extended::fromBits(signExponent, significand);
}

constexpr std::uint64_t kOne = std::uint64_t{1} << 63;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
const Extended kOneValue = bits(0x3FFF, kOne);
const Extended kLargest = bits(0x7FFE, kAllOnes);
const Extended kSmallestNormal = bits(0x0001, kOne);
const Extended kSmallestSubnormal = bits(0x0000, 1);
const Extended kInfinity = bits(0x7FFF, kOne);
const Extended kIndefinite = bits(0xFFFF, 0xC000000000000000U);

// The rounding edges, written out in the format's fields so that they hold on machines
// without the hardware format as well.
TEST(ExtendedEdges, OperationsRoundAtTheEdgesOfTheFormat) {
  using Operation = std::function<Extended(Extended, Extended)>;
  const Operation add = [](Extended a, Extended b) { return a + b; };
  const Operation subtract = [](Extended a, Extended b) { return a - b; };
  const Operation multiply = [](Extended a, Extended b) { return a * b; };
  const Operation divide = [](Extended a, Extended b) { return a / b; };
  const struct {
    const char* name;
    Operation operation;
    Extended a, b, expected;
  } cases[] = {
      {"1 + 2^-64 is a tie: to even", add, kOneValue, bits(0x3FBF, kOne), kOneValue},
      {"1 + 3 * 2^-64 is a tie: up", add, kOneValue, bits(0x3FC0, 0xC000000000000000U),
       bits(0x3FFF, kOne | 2)},
      {"just above the tie rounds up", add, kOneValue, bits(0x3FBF, kOne | 1),
       bits(0x3FFF, kOne | 1)},
      {"the carry moves into the exponent", add, bits(0x3FFF, kAllOnes), bits(0x3FBF, kOne),
       bits(0x4000, kOne)},
      {"1 - 2^-65 is a tie below a power of two: to even", subtract, kOneValue,
       bits(0x3FBE, kOne), kOneValue},
      {"1 - 2^-64 is exact", subtract, kOneValue, bits(0x3FBF, kOne), bits(0x3FFE, kAllOnes)},
      {"x - x is +0", subtract, bits(0xBFFF, kOne | 5), bits(0xBFFF, kOne | 5), bits(0, 0)},
      {"-0 + -0 is -0", add, bits(0x8000, 0), bits(0x8000, 0), bits(0x8000, 0)},
      {"two subnormals add to a normal", add, bits(0, kOne - 1), bits(0, 1), kSmallestNormal},
      {"half the smallest normal is subnormal", multiply, kSmallestNormal, bits(0x3FFE, kOne),
       bits(0, kOne >> 1)},
      {"half the smallest subnormal is a tie: to 0", divide, kSmallestSubnormal,
       bits(0x4000, kOne), bits(0, 0)},
      {"a subnormal tie rounds to even, up", multiply, bits(0, 3), bits(0x3FFE, kOne),
       bits(0, 2)},
      {"a product below the range is subnormal, rounded", multiply, bits(0x2000, kOne | 3),
       bits(0x1FFE, kOne), bits(0, (kOne >> 2) + 1)},
      {"the largest doubled overflows", multiply, kLargest, bits(0x4000, kOne), kInfinity},
      {"a quotient beyond the range overflows", divide, kLargest, bits(0x3FFE, kOne), kInfinity},
      {"1 / 3 rounds up", divide, kOneValue, bits(0x4000, 0xC000000000000000U),
       bits(0x3FFD, 0xAAAAAAAAAAAAAAABU)},
      {"1 / 7 rounds down", divide, kOneValue, bits(0x4001, 0xE000000000000000U),
       bits(0x3FFC, 0x9249249249249249U)},
      {"1 / 0 is infinite", divide, kOneValue, bits(0, 0), kInfinity},
      {"0 / 0 is invalid", divide, bits(0, 0), bits(0, 0), kIndefinite},
      {"infinity - infinity is invalid", subtract, kInfinity, kInfinity, kIndefinite},
      {"0 * infinity is invalid", multiply, bits(0x8000, 0), kInfinity, kIndefinite},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(c.operation(c.a, c.b)), hex(c.expected)) << c.name;
  }
}

// Of a signalling and a quiet NaN the quiet one comes out, as it is, whatever the sizes
// of their significands and their signs, in either order; of two alike, the larger
// significand, made quiet.
TEST(ExtendedEdges, NaNOperandsGiveTheQuietOneOrTheLargerSignificand) {
  const Extended smallQuiet = bits(0x7FFF, 0xC000000000000001U);
  const Extended largeSignalling = bits(0xFFFF, 0xBFFFFFFFFFFFFFFFU);
  const Extended smallSignalling = bits(0x7FFF, 0x8000000000000001U);
  const Extended largeQuiet = bits(0xFFFF, 0xFFFFFFFFFFFFFFF0U);
  const struct {
    Extended a, b, expected;
  } cases[] = {
      {smallQuiet, largeSignalling, smallQuiet},
      {largeSignalling, smallQuiet, smallQuiet},
      {-smallQuiet, largeSignalling, -smallQuiet},
      {largeQuiet, smallSignalling, largeQuiet},
      {smallSignalling, largeQuiet, largeQuiet},
      {smallSignalling, largeSignalling, bits(0xFFFF, 0xFFFFFFFFFFFFFFFFU)},
      {smallQuiet, largeQuiet, largeQuiet},
      {smallSignalling, kOneValue, bits(0x7FFF, 0xC000000000000001U)},
  };
  for (const auto& c : cases) {
    for (const auto& [name, result] :
         {std::pair{"+", c.a + c.b}, {"-", c.a - c.b}, {"*", c.a * c.b}, {"/", c.a / c.b}}) {
      EXPECT_EQ(hex(result), hex(c.expected)) << hex(c.a) << " " << name << " " << hex(c.b);
    }
  }
}

TEST(ExtendedEdges, StoringInSinglePrecisionRoundsOnceWithTheSinglesRange) {
  const struct {
    const char* name;
    Extended value;
    std::uint32_t expected;
  } cases[] = {
      {"1 + 2^-24 is a tie: to even", bits(0x3FFF, kOne | kOne >> 24), 0x3F800000},
      {"1 + 2^-24 + 2^-63 rounds up", bits(0x3FFF, kOne | kOne >> 24 | 1), 0x3F800001},
      {"just below the midpoint to 2^128: the largest single", bits(0x407E, (kAllOnes << 39) - 1),
       0x7F7FFFFF},
      {"the midpoint to 2^128 overflows", bits(0x407E, kAllOnes << 40 | kOne >> 24),
       0x7F800000},
      {"the smallest subnormal single", bits(0x3F6A, kOne), 0x00000001},
      {"half of it is a tie: to 0", bits(0xBF69, kOne), 0x80000000},
      {"a little more than half rounds up", bits(0x3F69, kOne | 1), 0x00000001},
      {"a subnormal rounding up to the smallest normal", bits(0x3F80, kAllOnes), 0x00800000},
      {"an extended subnormal is far below every single", kSmallestSubnormal, 0},
      {"infinity", -kInfinity, 0xFF800000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(c.value.toFloat()), hex(std::bit_cast<float>(c.expected))) << c.name;
  }
  EXPECT_TRUE(std::isnan(kIndefinite.toFloat()));
}

TEST(ExtendedEdges, ComparisonsOrderSignedValuesAndLeaveNaNUnordered) {
  const Extended ordered[] = {-kInfinity,        -kLargest,         -kOneValue,
                                  -kSmallestNormal,  -kSmallestSubnormal, bits(0, 0),
                                  kSmallestSubnormal, kSmallestNormal,  bits(0x3FFF, kOne | 1),
                                  kLargest,          kInfinity};
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      const Extended a = ordered[i];
      const Extended b = ordered[j];
      EXPECT_EQ(a < b, i < j) << hex(a) << " < " << hex(b);
      EXPECT_EQ(a <= b, i <= j) << hex(a) << " <= " << hex(b);
      EXPECT_EQ(a == b, i == j) << hex(a) << " == " << hex(b);
    }
    EXPECT_FALSE(ordered[i] == kIndefinite || ordered[i] < kIndefinite ||
                 ordered[i] >= kIndefinite);
    EXPECT_TRUE(ordered[i] != kIndefinite);
  }
  EXPECT_TRUE(bits(0x8000, 0) == bits(0, 0));
  EXPECT_FALSE(bits(0x8000, 0) < bits(0, 0));
}

TEST(ExtendedEdges, ConversionsAreExact) {
  EXPECT_EQ(hex(Extended(-32768)), hex(bits(0xC00E, kOne)));
  EXPECT_EQ(hex(Extended(0x1p-1074)), hex(bits(0x3BCD, kOne)));  // smallest double
  EXPECT_EQ(hex(Extended::fromFloat(-0x1p-149F)), hex(bits(0xBF6A, kOne)));
  EXPECT_EQ(hex(Extended(SixByteReal(0.75))), hex(bits(0x3FFE, 0xC000000000000000U)));
  EXPECT_EQ(SixByteReal(Extended(0.1)).bytes(), SixByteReal(0.1).bytes());
  EXPECT_EQ(truncToInt16(bits(0xC00D, 0xFFFF000000000000U)), -32767);
  EXPECT_EQ(truncToInt16(bits(0x3FFE, kAllOnes)), 0);
  EXPECT_EQ(truncToInt16(kIndefinite), 0);
  EXPECT_EQ(truncToInt16(-kInfinity), -32768);
}

// The cut to 16 bits reads the fields; it must agree with the cut written in the format's
// own comparisons and fields, on every exponent field near 1 and the 16-bit bounds and
// significands at and beside the bounds, unnormals and NaNs included.
std::int16_t truncByComparisons(Extended value) {
  if (value.isNaN()) return 0;
  if (value >= Extended(32767)) return 32767;
  if (value <= Extended(-32768)) return -32768;
  const int field = value.signExponent() & Extended::kMaxExponent;
  if (field < Extended::kBias) return 0;
  const auto magnitude =
      static_cast<std::int32_t>(value.significand() >> (63 - (field - Extended::kBias)));
  return static_cast<std::int16_t>(value.isNegative() ? -magnitude : magnitude);
}

TEST(ExtendedEdges, CutToInt16AgreesWithTheComparisons) {
  const std::uint64_t significands[] = {0,
                                        1,
                                        kOne - 1,
                                        kOne,
                                        kOne | 1,
                                        0xC000000000000000U,
                                        0xFFFDFFFFFFFFFFFFU,
                                        0xFFFE000000000000U,
                                        0xFFFE000000000001U,
                                        0xFFFF000000000000U,
                                        kAllOnes};
  std::vector<int> fields = {0, 1, 0x3FFD, 0x7FFE, 0x7FFF};
  for (int field = 0x3FFE; field <= 0x4010; ++field) fields.push_back(field);
  for (const int field : fields) {
    for (const std::uint64_t significand : significands) {
      for (const int sign : {0, 0x8000}) {
        const Extended value = bits(static_cast<std::uint16_t>(sign | field), significand);
        EXPECT_EQ(truncToInt16(value), truncByComparisons(value)) << hex(value);
      }
    }
  }
}

// Sums side by side (40: four blocks of eight at once, then one) through exact products of
// singles end as the terms one by one in Extended, or are declined: on ordinary terms, on
// exact products that tie a sum halfway between two singles (the double's sum is then
// exact), on products that are no single and land the double's sum halfway while the
// exact sum is not, and on sums that leave the singles' normal range.
class ExtendedSideBySide : public ::testing::TestWithParam<VectorWidth> {};

TEST_P(ExtendedSideBySide, SumsAreTheTermsOneByOneOrDeclined) {
  const ScopedVectorWidth width(GetParam());
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
  constexpr int kTerms = 24;
  constexpr int kUnits = 40;
  int taken = 0;
  int declined = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const int kind = trial % 4;
    float a[kTerms][kUnits];
    float b[kTerms][kUnits];
    double products[kTerms][kUnits];
    float sums[kUnits];
    for (int k = 0; k < kUnits; ++k) {
      sums[k] = kind == 3 ? 3e38F : unit(random);
      for (int t = 0; t < kTerms; ++t) {
        switch (kind) {
          case 0: a[t][k] = unit(random), b[t][k] = unit(random); break;
          case 1:  // exact singles as products: 2^-24 ties 1 halfway
            a[t][k] = std::ldexp(1.0F, -23 - static_cast<int>(random() % 3)), b[t][k] = 0.5F;
            if (t == 0) sums[k] = 1.0F;
            break;
          case 2: {  // (1 + 2^-j)(1 +- 2^-j) near half a last place of an odd or even sum
            const int j = 1 + static_cast<int>(random() % 23);
            const float step = std::ldexp(1.0F, -j);
            a[t][k] = std::ldexp(1.0F + step, -24);
            b[t][k] = random() % 2 != 0 ? 1.0F - step : 1.0F + step;
            if (t == 0) sums[k] = 1.0F + std::ldexp(static_cast<float>(random() % 2), -23);
            break;
          }
          default: a[t][k] = 1e38F, b[t][k] = unit(random) + 2.0F; break;
        }
        products[t][k] = static_cast<double>(a[t][k]) * static_cast<double>(b[t][k]);
      }
    }
    float expected[kUnits];
    for (int k = 0; k < kUnits; ++k) {
      expected[k] = sums[k];
      for (int t = 0; t < kTerms; ++t) {
        expected[k] = soft_extended::multiplyAddStoredAnyValues(a[t][k], b[t][k], expected[k]);
      }
    }
    float got[kUnits];
    std::copy(sums, sums + kUnits, got);
    if (!soft_extended::sumProductsStored(got, &products[0][0], kUnits, kTerms, kUnits)) {
      ++declined;
      for (int k = 0; k < kUnits; ++k) ASSERT_EQ(hex(got[k]), hex(sums[k]));
      continue;
    }
    ++taken;
    for (int k = 0; k < kUnits; ++k) {
      ASSERT_EQ(hex(got[k]), hex(expected[k])) << "trial " << trial << " lane " << k;
    }
  }
  // Ordinary and tied terms take the short way; the sums beyond the range are declined.
  EXPECT_GE(taken, 1900);
  EXPECT_GE(declined, 1000);
}

// A learning unit's row of singles in the lanes against the extended unit term by term:
// each weight rate * input + weight, the row sum after each, then the row scaled, every
// result stored as a single. Rows of a Run's values, rows whose terms lie a few places
// apart (ties between two singles), and rows whose sums or products pass the single's
// largest value, which the lanes must decline.
TEST_P(ExtendedSideBySide, LearningRowsAreTheExtendedUnitsOrDeclined) {
  const ScopedVectorWidth width(GetParam());
  std::mt19937 random(9);
  std::uniform_real_distribution<float> unit(0.0F, 1.0F);
  std::uniform_int_distribution<int> places(0, 30);
  const auto stored = [](Extended value) { return value.toFloat(); };
  int learned[3] = {};
  int scaled[3] = {};
  for (int trial = 0; trial < 3000; ++trial) {
    const int kind = trial % 3;
    const int count = 8 * (1 + trial % 8);
    const float rate = kind == 2 ? 1e38F : 0.1F;
    float inputs[64];
    float row[64];
    for (int k = 0; k < count; ++k) {
      inputs[k] = k % 4 == 0 ? 0.0F : unit(random);
      row[k] = kind == 1 && inputs[k] != 0 ? std::ldexp(rate * inputs[k], -places(random))
               : kind == 2                    ? 4.0F * unit(random)
                                              : unit(random) / 64.0F;
    }
    float sum = kind == 2 ? 3e38F * unit(random) : 0.0F;
    // The extended unit, term by term.
    float expectedRow[64];
    float expectedSum = sum;
    bool finite = true;
    for (int k = 0; k < count; ++k) {
      expectedRow[k] = soft_extended::multiplyAddStoredAnyValues(rate, inputs[k], row[k]);
      expectedSum = stored(Extended::fromFloat(expectedSum) + Extended::fromFloat(expectedRow[k]));
      finite &= std::isfinite(expectedRow[k]) && std::isfinite(expectedSum);
    }
    float got[64];
    std::copy(row, row + count, got);
    float gotSum = sum;
    if (soft_extended::learnRowStored(got, inputs, rate, count, gotSum)) {
      ++learned[kind];
      ASSERT_TRUE(finite) << "trial " << trial;
      ASSERT_EQ(hex(gotSum), hex(expectedSum)) << "trial " << trial;
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(hex(got[k]), hex(expectedRow[k])) << "trial " << trial << " term " << k;
      }
    } else {
      ASSERT_EQ(hex(gotSum), hex(sum));
    }
    // The scaling, by a scale that pushes some rows beyond the largest single.
    const float scale = kind == 2 ? 3e38F * unit(random) : 1.0F / (1.0F + unit(random));
    bool scaledFinite = true;
    for (int k = 0; k < count; ++k) {
      expectedRow[k] = stored(Extended::fromFloat(row[k]) * Extended::fromFloat(scale));
      scaledFinite &= std::isfinite(expectedRow[k]);
    }
    std::copy(row, row + count, got);
    if (soft_extended::scaleRowStored(got, scale, count)) {
      ++scaled[kind];
      ASSERT_TRUE(scaledFinite) << "trial " << trial;
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(hex(got[k]), hex(expectedRow[k])) << "trial " << trial << " term " << k;
      }
    }
  }
  // A Run's rows and the ties take the short way; the rows beyond the range do not.
  for (int kind = 0; kind < 2; ++kind) {
    EXPECT_GE(learned[kind], 990) << kind;
    EXPECT_GE(scaled[kind], 990) << kind;
  }
  EXPECT_LE(learned[2], 100);
  EXPECT_LE(scaled[2], 500);
}

ZORVANE_AT_EVERY_VECTOR_WIDTH(ExtendedSideBySide);

#if ZORVANE_LONG_DOUBLE_IS_EXTENDED

// Operand shapes that reach the rounding's edges: random bits, long runs of ones and
// zeros (halfway points and carries), and exponents at the ends of the range.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  Extended any() {
    switch (below(16)) {
      case 0:
        return special();
      default:
        return make(below(2) != 0, exponentField(), significand());
    }
  }

  // A second operand near the first: close exponents, a similar significand, so that sums
  // cancel and quotients and products land near ties.
  Extended near(Extended a) {
    // Apart by a few places, or by about one or two significands, where the bits shifted
    // out decide a tie.
    const int distances[] = {static_cast<int>(below(4)), 63 + static_cast<int>(below(4)),
                             126 + static_cast<int>(below(4)), static_cast<int>(below(70))};
    const int distance = distances[below(std::size(distances))];
    const int field = (a.signExponent() & 0x7FFF) + (below(2) != 0 ? distance : -distance);
    std::uint64_t s = a.significand();
    switch (below(4)) {
      case 0:
        s ^= std::uint64_t{1} << below(64);
        break;
      case 1:
        s += below(9) - 4;
        break;
      case 2:
        s = ~s;
        break;
      default:
        s = significand();
    }
    return make(below(2) != 0, std::clamp(field, 0, 0x7FFE), s);
  }

  // A second operand whose exponent brings a product or quotient to an end of the range.
  Extended atTheEdge(Extended a, bool forQuotient) {
    const int target = below(2) != 0 ? static_cast<int>(below(140)) - 70
                                     : 0x7FFE + static_cast<int>(below(6)) - 3;
    const int fieldA = a.signExponent() & 0x7FFF;
    const int field = forQuotient ? fieldA - target + Extended::kBias
                                  : target - fieldA + Extended::kBias;
    return make(below(2) != 0, std::clamp(field, 0, 0x7FFE), significand());
  }

  __extension__ using Wide = unsigned __int128;

  // Two operands whose exact product lies halfway between two neighbours: the odd parts
  // of their significands have 33 and 32 bits, so the product's odd part has 64 or 65
  // bits, and with 65 its last bit is the dropped half.
  std::pair<Extended, Extended> productTie() {
    const std::uint64_t oddA = (std::uint64_t{1} << 32 | random_()) & 0x1FFFFFFFFU;
    const std::uint64_t oddB = std::uint64_t{1} << 31 | (random_() & 0x7FFFFFFFU);
    return {make(below(2) != 0, exponentField(), (oddA | 1) << 31),
            make(below(2) != 0, Extended::kBias + static_cast<int>(below(40)) - 20,
                 (oddB | 1) << 32)};
  }

  // A dividend whose quotient by the divisor lies just below or at a point halfway between
  // two neighbours: the top 64 bits of the divisor times an odd 65-bit midpoint.
  std::pair<Extended, Extended> quotientNearTie() {
    const std::uint64_t divisor = significand() | kOne;
    const std::uint64_t quotient = significand() | kOne;
    // (2 * quotient + 1) * divisor / 2, in 128 bits: quotient * divisor + divisor / 2.
    const Wide exact = Wide{quotient} * divisor + (divisor >> 1);
    const int top = static_cast<int>(exact >> 127);
    auto dividend = static_cast<std::uint64_t>(exact >> (63 + top));
    dividend += below(3) == 0 ? below(3) : 0;  // also a little above the point
    const int fieldB = Extended::kBias + static_cast<int>(below(60)) - 30;
    const int fieldA = std::clamp(exponentField() + top, 1, 0x7FFE);
    return {make(below(2) != 0, fieldA, dividend), make(below(2) != 0, fieldB, divisor)};
  }

  // Operands at both edges of the inline paths: products of significands whose lowest set
  // bit is bit 32 (one 64-bit word) or bit 31 (just outside it), sums whose smaller
  // operand's lowest set bit lies at the alignment distance plus one (exact in a word) or
  // at the distance (a bit is lost), with the larger one's bit 0 clear or set, and results
  // at the exponent field's ends.
  std::pair<Extended, Extended> fastPathEdge(bool forSum) {
    const auto withLowestBit = [this](int bit) {
      return (significand() | kOne) >> bit << bit | std::uint64_t{1} << bit;
    };
    if (!forSum) {
      const Extended a =
          make(below(2) != 0, exponentField(), withLowestBit(32 - static_cast<int>(below(2))));
      const int target = below(2) != 0 ? static_cast<int>(below(4))
                                       : 0x7FFE - static_cast<int>(below(4));
      const int field = below(2) != 0 ? target - (a.signExponent() & 0x7FFF) + Extended::kBias
                                      : static_cast<int>(exponentField());
      return {a, make(below(2) != 0, std::clamp(field, 1, 0x7FFE),
                      withLowestBit(32 - static_cast<int>(below(2))))};
    }
    const int distance = below(2) != 0 ? 61 + static_cast<int>(below(4))
                                       : static_cast<int>(below(61));
    std::uint64_t larger = significand() | kOne;
    larger = below(2) != 0 ? larger | 1 : larger & ~std::uint64_t{1};
    const int lowest = std::min(63, distance + 1 - static_cast<int>(below(2)));
    const int fieldA = below(4) == 0 ? 1 + static_cast<int>(below(3)) + distance
                                     : std::max(distance + 1, exponentField());
    return {make(below(2) != 0, std::clamp(fieldA, 1, 0x7FFE), larger),
            make(below(2) != 0, std::clamp(fieldA - distance, 1, 0x7FFE), withLowestBit(lowest))};
  }

  std::uint64_t word() { return random_(); }
  std::uint64_t below(std::uint64_t n) { return random_() % n; }

 private:
  int exponentField() {
    switch (below(4)) {
      case 0:
        return static_cast<int>(below(80));
      case 1:
        return 0x7FFE - static_cast<int>(below(80));
      case 2:
        return Extended::kBias + static_cast<int>(below(140)) - 70;
      default:
        return static_cast<int>(below(0x7FFF));
    }
  }

  std::uint64_t significand() {
    switch (below(3)) {
      case 0:
        return random_();
      case 1: {  // runs of ones and zeros
        std::uint64_t s = 0;
        for (int at = 0, bit = static_cast<int>(below(2)); at < 64; bit ^= 1) {
          const int run = 1 + static_cast<int>(below(below(2) != 0 ? 4 : 40));
          for (int k = 0; k < run && at < 64; ++k, ++at) s = s << 1 | static_cast<unsigned>(bit);
        }
        return s;
      }
      default: {  // few bits set: exact products and quotients, ties
        const unsigned places[] = {0, 1, 62, static_cast<unsigned>(below(64))};
        return std::uint64_t{1} << 63 | std::uint64_t{1} << places[below(4)] |
               std::uint64_t{1} << places[below(4)];
      }
    }
  }

  Extended special() {
    // Of two NaNs with one payload the sign decides; other payloads are random. Quiet
    // NaNs have bit 62 set, signalling ones have it clear and some bit below it set.
    const std::uint64_t quiet = std::uint64_t{1} << 62;
    const std::uint64_t nanPayload =
        below(2) != 0 ? quiet : random_() >> below(63) | quiet;
    const std::uint64_t signallingPayload =
        below(2) != 0 ? std::uint64_t{1} << below(62) : (random_() >> below(63) & (quiet - 1)) | 1;
    const Extended choices[] = {
        bits(0, 0), kInfinity, bits(0x7FFF, std::uint64_t{1} << 63 | nanPayload), kLargest,
        kSmallestNormal, kSmallestSubnormal,
        bits(0x7FFF, std::uint64_t{1} << 63 | signallingPayload)};
    const Extended choice = choices[below(std::size(choices))];
    return below(2) != 0 ? -choice : choice;
  }

  // A value in the format's canonical encoding: the integer bit set exactly for the
  // normal exponents.
  static Extended make(bool negative, int field, std::uint64_t significand) {
    significand = field == 0 ? significand & ~kOne : significand | kOne;
    return bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), significand);
  }

  std::mt19937_64 random_;
};

long operandCount() {
  const char* text = std::getenv("ZORVANE_EXTENDED_OPERANDS");
  return text != nullptr ? std::strtol(text, nullptr, 10) : 400000;
}

// Runs `check` on operandCount() generated cases; each returns an empty string when the
// two agree or a description of the operands and the two results.
void expectAgreement(const char* operation, const std::function<std::string(Operands&)>& check) {
  Operands operands(0x5EED0000U + std::hash<std::string>{}(operation));
  const long count = operandCount();
  long mismatches = 0;
  for (long i = 0; i < count; ++i) {
    const std::string mismatch = check(operands);
    if (!mismatch.empty() && ++mismatches <= 10) {
      ADD_FAILURE() << operation << ": " << mismatch;
    }
  }
  EXPECT_EQ(mismatches, 0) << operation << " over " << count << " operands";
}

enum class Shape { sum, product, quotient };

// Two operands: half of the time unrelated, else near each other, at the range's ends, at
// the edges of the inline paths, or built to meet a tie (products) or nearly (quotients).
std::pair<Extended, Extended> pairFor(Operands& operands, Shape shape) {
  const Extended a = operands.any();
  switch (operands.below(8)) {
    case 0:
      return {a, operands.near(a)};
    case 1:
      return {a, operands.atTheEdge(a, shape == Shape::quotient)};
    case 2:
      return operands.fastPathEdge(shape == Shape::sum);
    case 3:
      if (shape == Shape::product) return operands.productTie();
      if (shape == Shape::quotient) return operands.quotientNearTie();
      return {a, operands.near(a)};
    default:
      return {a, operands.any()};
  }
}

std::string compare(const char* symbol, Extended a, Extended b, Extended soft,
                    long double hardware) {
  if (hex(soft) == hex(fromHardware(hardware))) return {};
  return hex(a) + " " + symbol + " " + hex(b) + ": " + hex(soft) + ", the hardware " +
         hex(fromHardware(hardware));
}

TEST(ExtendedAgainstHardware, ArithmeticGivesTheSameBits) {
  expectAgreement("add", [](Operands& o) {
    const auto [a, b] = pairFor(o, Shape::sum);
    return compare("+", a, b, a + b, toHardware(a) + toHardware(b));
  });
  expectAgreement("subtract", [](Operands& o) {
    const auto [a, b] = pairFor(o, Shape::sum);
    return compare("-", a, b, a - b, toHardware(a) - toHardware(b));
  });
  expectAgreement("multiply", [](Operands& o) {
    const auto [a, b] = pairFor(o, Shape::product);
    return compare("*", a, b, a * b, toHardware(a) * toHardware(b));
  });
  expectAgreement("divide", [](Operands& o) {
    const auto [a, b] = pairFor(o, Shape::quotient);
    return compare("/", a, b, a / b, toHardware(a) / toHardware(b));
  });
  expectAgreement("negate", [](Operands& o) {
    const Extended a = o.any();
    return compare("-", {}, a, -a, -toHardware(a));
  });
}

// Two NaN operands, each quiet or signalling, of any payload and sign.
TEST(ExtendedAgainstHardware, TwoNaNsGiveTheSameBits) {
  expectAgreement("two NaNs", [](Operands& o) {
    const auto nan = [&o] {
      const std::uint64_t quiet = o.below(2) != 0 ? std::uint64_t{1} << 62 : 0;
      std::uint64_t payload = (o.word() >> o.below(64)) & ((std::uint64_t{1} << 62) - 1);
      if (quiet == 0 && payload == 0) payload = 1;
      return bits(static_cast<std::uint16_t>(o.below(2) != 0 ? 0xFFFF : 0x7FFF),
                  std::uint64_t{1} << 63 | quiet | payload);
    };
    const Extended a = nan();
    const Extended b = o.below(8) != 0 ? nan() : a;
    const long double x = toHardware(a);
    const long double y = toHardware(b);
    return compare("+", a, b, a + b, x + y) + compare("-", a, b, a - b, x - y) +
           compare("*", a, b, a * b, x * y) + compare("/", a, b, a / b, x / y);
  });
}

TEST(ExtendedAgainstHardware, ComparisonsAgree) {
  expectAgreement("compare", [](Operands& o) {
    const auto [a, b] = pairFor(o, Shape::sum);
    const long double x = toHardware(a);
    const long double y = toHardware(b);
    const bool soft[] = {a == b, a != b, a < b, a <= b, a > b, a >= b};
    const bool hardware[] = {x == y, x != y, x < y, x <= y, x > y, x >= y};
    if (std::memcmp(soft, hardware, sizeof soft) == 0) return std::string();
    return hex(a) + " against " + hex(b) + ": == != < <= > >= differ";
  });
}

TEST(ExtendedAgainstHardware, ConversionsAgree) {
  expectAgreement("to single", [](Operands& o) {
    // Values around the single range: exponents within 200 of 1.
    Extended a = o.any();
    if (o.below(2) != 0) {
      const int field = Extended::kBias + static_cast<int>(o.below(400)) - 200;
      a = bits(static_cast<std::uint16_t>((a.signExponent() & 0x8000) | field),
               a.significand() | kOne);
    }
    const float soft = a.toFloat();
    const float hardware = static_cast<float>(toHardware(a));
    if (hex(soft) == hex(hardware)) return std::string();
    return hex(a) + ": " + hex(soft) + ", the hardware " + hex(hardware);
  });
  expectAgreement("from double, float and int", [](Operands& o) {
    const std::uint64_t word = o.word();
    const auto d = std::bit_cast<double>(word);
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(word));
    const auto i = static_cast<int>(word >> 32);
    std::string mismatch = compare("from double", {}, {}, Extended(d), d);
    mismatch += compare("from float", {}, {}, Extended::fromFloat(f), f);
    mismatch += compare("from int", {}, {}, Extended(i), i);
    return mismatch.empty() ? mismatch : mismatch + " for " + std::to_string(word);
  });
  expectAgreement("nearest", [](Operands& o) {
    const bool negative = o.below(2) != 0;
    const std::uint64_t significand = o.word() >> o.below(64);
    const int exponent = static_cast<int>(o.below(33000)) - 16500;
    const long double magnitude = std::ldexp(static_cast<long double>(significand), exponent);
    const Extended soft = Extended::nearest(negative, significand, exponent);
    const std::string mismatch = compare("", {}, {}, soft, negative ? -magnitude : magnitude);
    return mismatch.empty() ? mismatch
                            : mismatch + " for " + std::to_string(significand) + " * 2^" +
                                  std::to_string(exponent);
  });
  expectAgreement("to SixByteReal and to int16", [](Operands& o) {
    Extended a = o.any();
    if (o.below(2) != 0) {  // within the SixByteReal's range and the int16's
      const int field = Extended::kBias + static_cast<int>(o.below(300)) - 150;
      a = bits(static_cast<std::uint16_t>((a.signExponent() & 0x8000) | field),
               a.significand() | kOne);
    }
    const long double x = toHardware(a);
    const SixByteReal soft = a;
    const SixByteReal hardware = x;
    const std::int16_t hardwareCut = std::isnan(x) ? 0
                                     : x >= 32767  ? 32767
                                     : x <= -32768 ? -32768
                                                   : static_cast<std::int16_t>(x);
    if (soft.bytes() == hardware.bytes() && truncToInt16(a) == hardwareCut) return std::string();
    return hex(a) + ": the SixByteReal or the int16 differs";
  });
}

// A single for the stored terms: any bits at times (NaNs, infinities, subnormals), else
// a value within 2^+-60 of 1.
float anySingle(Operands& o) {
  if (o.below(8) == 0) return std::bit_cast<float>(static_cast<std::uint32_t>(o.word()));
  const auto significand = static_cast<float>((o.word() >> 40) | 1U << 23);
  const float value = std::ldexp(significand, static_cast<int>(o.below(120)) - 60 - 23);
  return o.below(2) != 0 ? -value : value;
}

// The terms stored by way of doubles: against the hardware's a * b + c and a * b stored,
// on terms of any singles, on sums of a single and 1 * a, and on products landing just
// off, or on, half a last place of c: there the double's sum falls on a point halfway
// between two singles while the exact sum may not.
TEST(ExtendedAgainstHardware, StoredTermsAgree) {
  const auto stored = [](float a, float b, float c) {
    const float soft = soft_extended::multiplyAddStored(a, b, c);
    const auto hardware = static_cast<float>(static_cast<long double>(a) * b + c);
    if (hex(soft) == hex(hardware)) return std::string();
    return hex(a) + " * " + hex(b) + " + " + hex(c) + ": " + hex(soft) + ", the hardware " +
           hex(hardware);
  };
  expectAgreement("a * b + c stored", [&stored](Operands& o) {
    const float c = anySingle(o);
    switch (o.below(4)) {
      case 0: {
        // (1 + 2^-j) times (1 +- 2^-j): half a last place of c and a little, above or below.
        const int j = 1 + static_cast<int>(o.below(23));
        // ilogb has no exponent for a zero, an infinity or a NaN: take 1's there.
        const int exponent = (c != 0 && std::isfinite(c) ? std::ilogb(c) : 0) - 24;
        const float step = std::ldexp(1.0F, -j);
        float a = std::ldexp(1.0F + step, exponent);
        if (o.below(2) != 0) a = -a;
        return stored(a, o.below(2) != 0 ? 1.0F - step : 1.0F + step, c);
      }
      case 1:
        return stored(1.0F, anySingle(o), c);
      default:
        return stored(anySingle(o), anySingle(o), c);
    }
  });
  expectAgreement("a * b stored", [](Operands& o) {
    const float a = anySingle(o);
    const float b = anySingle(o);
    const float soft = soft_extended::multiplyStored(a, b);
    const auto hardware = static_cast<float>(static_cast<long double>(a) * b);
    if (hex(soft) == hex(hardware)) return std::string();
    return hex(a) + " * " + hex(b) + ": " + hex(soft) + ", the hardware " + hex(hardware);
  });
}

// Every float and every int32 converts as the hardware converts it: a long run (about a
// minute), so disabled in the default tests. Run it with
//   extended_test --gtest_also_run_disabled_tests --gtest_filter='*EveryFloatAndInt32*'
TEST(ExtendedAgainstHardware, DISABLED_EveryFloatAndInt32Converts) {
  long mismatches = 0;
  std::uint32_t word = 0;
  do {
    const auto f = std::bit_cast<float>(word);
    const auto i = static_cast<std::int32_t>(word);
    const Extended fromFloat = Extended::fromFloat(f);
    const Extended fromInt = Extended(i);
    const Extended floatByHardware = fromHardware(static_cast<long double>(f));
    const Extended intByHardware = fromHardware(static_cast<long double>(i));
    if (fromFloat.signExponent() != floatByHardware.signExponent() ||
        fromFloat.significand() != floatByHardware.significand() ||
        fromInt.signExponent() != intByHardware.signExponent() ||
        fromInt.significand() != intByHardware.significand()) {
      if (++mismatches <= 10) {
        ADD_FAILURE() << "from " << word << ": float " << hex(fromFloat) << " against "
                      << hex(floatByHardware) << ", int " << hex(fromInt) << " against "
                      << hex(intByHardware);
      }
    }
  } while (++word != 0);
  EXPECT_EQ(mismatches, 0);
}

#endif  // ZORVANE_LONG_DOUBLE_IS_EXTENDED

}  // namespace
