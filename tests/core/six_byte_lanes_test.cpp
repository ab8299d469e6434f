// A learning unit's row in the lanes of carried SixByteReals, at every vector width: where
// the lanes take a row, every value is the general operations' own; they decline every row
// that leaves the range or passes below it, and take nearly every row of a Run's values,
// halfway sums the double holds exactly included.
#include "core/six_byte_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/six_byte_real.h"
#include "every_vector_width.h"

namespace {

constexpr int kRow = 64;

struct RangeReports {
  static inline int count = 0;
  static void record(int) { ++count; }
};

bool halfwayInTheDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & 0x1FFF) == 0x1000;
}

std::string hex(SixByteReal value) {
  const auto bits = value.bits48();
  char text[16];
  std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(bits));
  return text;
}

double carried(SixByteReal value) { return SixByteReal::carried(value.bits48()); }

// What a row holds: the values of a Run, or values near one end of the range.
enum class Kind { run, top, bottom };

// A vector width, and whether the lanes cut the double's results where the machine lets
// them or take the halfway tests (the page's way).
struct LanesWay {
  VectorWidth width;
  bool cut;
};

class SixByteLanesTest : public ::testing::TestWithParam<LanesWay> {
 protected:
  void SetUp() override {
    RangeReports::count = 0;
    SixByteReal::setRangeHandler(&RangeReports::record);
    six_byte_carried::cutWhereHeld(GetParam().cut);
  }
  void TearDown() override {
    SixByteReal::setRangeHandler(nullptr);
    six_byte_carried::cutWhereHeld(true);
  }

  SixByteReal next(Kind kind) {
    const int low = kind == Kind::run ? 118 : kind == Kind::top ? 240 : 1;
    const int high = kind == Kind::run ? 130 : kind == Kind::top ? 255 : 16;
    std::uint64_t bits = (random_() & 0xFFFFFFFFFF00) |
                         static_cast<std::uint64_t>(low + random_() % (high - low + 1));
    // Every eighth value 0, and a Run's inputs positive.
    if (random_() % 8 == 0) bits = 0;
    return SixByteReal::fromBits48(bits);
  }

  // A value some places below `base`, its sign and fraction random: the sums of such pairs
  // land halfway in the double, exactly where it holds them and by rounding where not.
  SixByteReal below(SixByteReal base, int places) {
    const std::uint64_t exponentByte = base.bits48() & 0xFF;
    if (exponentByte <= static_cast<std::uint64_t>(places)) return SixByteReal();
    return SixByteReal::fromBits48((random_() & 0xFFFFFFFFFF00) | (exponentByte - places));
  }

  std::mt19937_64 random_{GetParam().width == VectorWidth::none ? 5U : 6U};
};

// A row's learning step in the lanes against rate * input + weight of the operators.
TEST_P(SixByteLanesTest, LearningRowsAreTheOperatorsOrDeclined) {
  const ScopedVectorWidth width(GetParam().width);
  int taken[3] = {};
  int exactHalfways = 0;
  const int rows = 3000;
  for (int r = 0; r < rows; ++r) {
    const Kind kind = static_cast<Kind>(r % 3);
    const int count = r % 5 == 0 ? 1 + static_cast<int>(random_() % kRow) : kRow;
    // At the ends of the range, the rate is 1 in every other row, so that the products stay
    // inside it and the sums alone leave it.
    const SixByteReal rate = kind == Kind::run ? SixByteReal(0.1)
                             : r % 2 == 0      ? SixByteReal(1.0)
                                               : next(kind);
    std::vector<SixByteReal> inputs(count);
    std::vector<SixByteReal> weights(count);
    double carriedInputs[kRow + 8] = {};
    double row[kRow + 8] = {};
    for (int k = 0; k < count; ++k) {
      inputs[k] = kind == Kind::run ? SixByteReal::fromBits48(next(kind).bits48() & ~(1ULL << 47))
                                    : next(kind);
      // Every third weight a few places from its product, so that sums land halfway.
      weights[k] = k % 3 == 0 ? below(rate * inputs[k], static_cast<int>(random_() % 16))
                              : next(kind);
      carriedInputs[k] = carried(inputs[k]);
      row[k] = carried(weights[k]);
    }
    RangeReports::count = 0;
    std::vector<SixByteReal> expected(count);
    bool belowTheRange = false;
    for (int k = 0; k < count; ++k) {
      const SixByteReal product = rate * inputs[k];
      expected[k] = product + weights[k];
      const double exactProduct = carried(rate) * carriedInputs[k];
      belowTheRange |= (product.isZero() && exactProduct != 0) ||
                       (expected[k].isZero() && carried(product) + row[k] != 0);
      if (halfwayInTheDouble(carried(product) + row[k]) && !expected[k].isZero()) ++exactHalfways;
    }
    const bool leavesTheRange = RangeReports::count != 0 || belowTheRange;
    RangeReports::count = 0;
    if (!six_byte_carried::learnRowInRange(row, carriedInputs, carried(rate), count)) {
      EXPECT_EQ(RangeReports::count, 0);
      continue;
    }
    ++taken[r % 3];
    ASSERT_FALSE(leavesTheRange) << "row " << r;
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(hex(SixByteReal::fromCarried(row[k])), hex(expected[k]))
          << "row " << r << " term " << k;
    }
  }
  EXPECT_GT(taken[0], rows / 3 * 9 / 10);  // a Run's rows
  EXPECT_GT(exactHalfways, rows);
}

// The scaling of a row, and its sum term by term, against the operators.
TEST_P(SixByteLanesTest, ScaledRowsAndRowSumsAreTheOperatorsOrDeclined) {
  const ScopedVectorWidth width(GetParam().width);
  int scaled = 0;
  int summed = 0;
  const int rows = 3000;
  for (int r = 0; r < rows; ++r) {
    const Kind kind = static_cast<Kind>(r % 3);
    const int count = r % 5 == 0 ? 1 + static_cast<int>(random_() % kRow) : kRow;
    const SixByteReal scale = next(kind);
    SixByteReal sum = next(kind);
    std::vector<SixByteReal> values(count);
    double row[kRow + 8] = {};
    for (int k = 0; k < count; ++k) {
      // Every other value a few places below the sum so far: halfway sums, both kinds.
      values[k] = k % 2 == 0 ? below(sum, static_cast<int>(random_() % 20)) : next(kind);
      row[k] = carried(values[k]);
    }
    RangeReports::count = 0;
    std::vector<SixByteReal> products(count);
    bool productsBelow = false;
    for (int k = 0; k < count; ++k) {
      products[k] = values[k] * scale;
      productsBelow |= products[k].isZero() && row[k] * carried(scale) != 0;
    }
    const bool productsLeave = RangeReports::count != 0 || productsBelow;
    RangeReports::count = 0;
    SixByteReal expectedSum = sum;
    bool sumsBelow = false;
    for (int k = 0; k < count; ++k) {
      const double before = carried(expectedSum);
      expectedSum = expectedSum + values[k];
      sumsBelow |= expectedSum.isZero() && before + row[k] != 0;
    }
    const bool sumsLeave = RangeReports::count != 0 || sumsBelow;
    RangeReports::count = 0;

    double carriedSum = carried(sum);
    if (six_byte_carried::rowSumInRange(carriedSum, row, count)) {
      ++summed;
      ASSERT_FALSE(sumsLeave) << "row " << r;
      ASSERT_EQ(hex(SixByteReal::fromCarried(carriedSum)), hex(expectedSum)) << "row " << r;
    }
    if (six_byte_carried::scaleRowInRange(row, carried(scale), count)) {
      ++scaled;
      ASSERT_FALSE(productsLeave) << "row " << r;
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(hex(SixByteReal::fromCarried(row[k])), hex(products[k]))
            << "row " << r << " term " << k;
      }
    }
    EXPECT_EQ(RangeReports::count, 0);
  }
  EXPECT_GT(scaled, rows / 4);
  EXPECT_GT(summed, rows / 4);
}

// Sums that the double rounds to a halfway point, found by search: the lanes decline them
// or give the operator's sum, never the double's.
TEST_P(SixByteLanesTest, SumsRoundedToHalfwayAreNeverTheDoubles) {
  const ScopedVectorWidth width(GetParam().width);
  int found = 0;
  for (int i = 0; i < 2000000 && found < 100; ++i) {
    const SixByteReal a = next(Kind::run);
    const SixByteReal b = below(a, 13 + static_cast<int>(random_() % 20));
    const double rounded = carried(a) + carried(b);
    if (a.isZero() || b.isZero() || !halfwayInTheDouble(rounded)) continue;
    ++found;
    double sum = carried(a);
    const double row[kRow + 8] = {carried(b)};
    if (six_byte_carried::rowSumInRange(sum, row, 1)) {
      ASSERT_EQ(hex(SixByteReal::fromCarried(sum)), hex(a + b));
    }
    // As a learning step: the product 1 * a, exact, and the weight b.
    double learned[kRow + 8] = {carried(b)};
    const double inputs[kRow + 8] = {carried(a)};
    if (six_byte_carried::learnRowInRange(learned, inputs, 1.0, 1)) {
      ASSERT_EQ(hex(SixByteReal::fromCarried(learned[0])), hex(a + b));
    }
  }
  EXPECT_EQ(found, 100);
}

// Half of `sum`'s last place, by its own last place less (-1) or more (1), with its sign: the
// double rounds the sum of the two, or of -1 times the second, to the halfway point, where
// the exact sum lies on the side of `sum`.
SixByteReal halfAUnitAway(SixByteReal sum, int side) {
  const std::uint64_t exponentByte = sum.bits48() & 0xFF;
  if (exponentByte <= 41) return SixByteReal();
  const std::uint64_t sign = sum.bits48() & std::uint64_t{1} << 47;
  return SixByteReal::fromBits48(
      side < 0 ? sign | 0x7FFFFFFFFFULL << 8 | (exponentByte - 41) : sign | 1 << 8 | (exponentByte - 40));
}

// The kept products' sums, several units side by side as a cycle takes them, against the
// operator's sums term by term: terms a few places below each sum land halfway, exactly and
// by rounding, and cancel it; terms of either sign and zeros between them.
TEST_P(SixByteLanesTest, SumsSideBySideAreTheOperators) {
  const ScopedVectorWidth width(GetParam().width);
  constexpr int kStride = kRow + 1;
  const SixByteReal smallestTerm = SixByteReal::fromBits48(129 - 88);  // 2^-88
  int roundedToHalfway = 0;
  for (const int units : {8, 16, 24, 40, 64}) {
    for (const int count : {0, 1, 7, kRow}) {
      std::vector<SixByteReal> expected(units);
      std::vector<double> sums(units);
      std::vector<double> terms(static_cast<std::size_t>(kStride) * kRow);
      for (int k = 0; k < units; ++k) {
        expected[k] = next(Kind::run);
        sums[k] = carried(expected[k]);
      }
      for (int t = 0; t < count; ++t) {
        for (int k = 0; k < units; ++k) {
          const std::uint64_t pick = random_() % 8;
          SixByteReal term = pick < 4 ? below(expected[k], static_cast<int>(random_() % 32))
                                      : next(Kind::run);
          if (pick == 5) term = halfAUnitAway(expected[k], -1);
          if (pick == 6) term = -halfAUnitAway(expected[k], 1);
          if (pick == 7) term = -expected[k];  // an exact cancellation, to +0
          if (pick < 5 && random_() % 2 == 0) term = -term;
          if (term < smallestTerm && -smallestTerm < term) term = SixByteReal();
          terms[static_cast<std::size_t>(t) * kStride + k] = carried(term);
          const double nearest = carried(term) + carried(expected[k]);
          expected[k] = term + expected[k];
          const double roundedAway =
              six_byte_carried::roundedTo40(six_byte_carried::bitsOf(nearest));
          if (halfwayInTheDouble(nearest) && SixByteReal::fromCarried(roundedAway) != expected[k]) {
            ++roundedToHalfway;
          }
        }
      }
      six_byte_carried::sumEightsInRange(sums.data(), terms.data(), kStride, count, units);
      for (int k = 0; k < units; ++k) {
        ASSERT_EQ(hex(SixByteReal::fromCarried(sums[k])), hex(expected[k]))
            << units << " units, " << count << " terms, unit " << k;
      }
    }
  }
  EXPECT_EQ(RangeReports::count, 0);
  EXPECT_GT(roundedToHalfway, 20);
  // The rounding to the nearest is back for the rest of the program.
  volatile double one = 1;
  volatile double tiny = 0x1p-60;
  EXPECT_EQ(one - tiny, 1.0);
}

// The inhibition's differences against the operator's, a Run's values and values at either
// end of the range: activations a few places below the inhibition, half its last place from
// it (rounded to a halfway point by the double), equal to it, and zeros. Where the lanes take
// a row, every difference is the operator's; they decline every row that leaves the range.
TEST_P(SixByteLanesTest, DifferencesAreTheOperatorsOrDeclined) {
  const ScopedVectorWidth width(GetParam().width);
  int taken[3] = {};  // of the rows without halfway points
  int roundedToHalfway = 0;
  const int rows = 3000;
  for (int r = 0; r < rows; ++r) {
    const Kind kind = static_cast<Kind>(r % 3);
    const int count = r % 5 == 0 ? 1 + static_cast<int>(random_() % kRow) : kRow;
    SixByteReal subtrahend = next(kind);
    if (random_() % 2 == 0) subtrahend = -subtrahend;
    // Every other row with differences the double rounds to a halfway point, which the
    // halfway tests may decline.
    const bool halfways = r % 2 == 0;
    std::vector<SixByteReal> values(count);
    double carriedValues[kRow + 8] = {};
    for (int k = 0; k < count; ++k) {
      switch (random_() % (halfways ? 6 : 4)) {
        case 0: values[k] = below(subtrahend, static_cast<int>(random_() % 30)); break;
        case 1: values[k] = subtrahend; break;
        case 4: values[k] = halfAUnitAway(-subtrahend, -1); break;
        case 5: values[k] = -halfAUnitAway(-subtrahend, 1); break;
        default: values[k] = random_() % 2 == 0 ? next(kind) : -next(kind); break;
      }
      carriedValues[k] = carried(values[k]);
    }
    RangeReports::count = 0;
    std::vector<SixByteReal> expected(count);
    bool belowTheRange = false;
    for (int k = 0; k < count; ++k) {
      expected[k] = values[k] - subtrahend;
      const double nearest = carriedValues[k] - carried(subtrahend);
      belowTheRange |= expected[k].isZero() && nearest != 0;
      const double roundedAway = six_byte_carried::roundedTo40(six_byte_carried::bitsOf(nearest));
      if (halfwayInTheDouble(nearest) && SixByteReal::fromCarried(roundedAway) != expected[k]) {
        ++roundedToHalfway;
      }
    }
    const bool leavesTheRange = RangeReports::count != 0 || belowTheRange;
    RangeReports::count = 0;
    if (!six_byte_carried::differencesInRange(carriedValues, carried(subtrahend), count)) {
      EXPECT_EQ(RangeReports::count, 0);
      continue;
    }
    if (!halfways) ++taken[r % 3];
    ASSERT_FALSE(leavesTheRange) << "row " << r;
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(hex(SixByteReal::fromCarried(carriedValues[k])), hex(expected[k]))
          << "row " << r << " value " << k;
    }
  }
  EXPECT_GT(taken[0], rows / 6 * 9 / 10);  // a Run's rows
  EXPECT_GT(taken[1] + taken[2], 0);
  EXPECT_GT(roundedToHalfway, rows);
}

std::vector<LanesWay> everyWay() {
  std::vector<LanesWay> ways;
  for (const VectorWidth width : machineVectorWidths()) {
    for (const bool cut : {true, false}) ways.push_back({width, cut});
  }
  return ways;
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SixByteLanesTest, ::testing::ValuesIn(everyWay()),
                         [](const ::testing::TestParamInfo<LanesWay>& info) {
                           return std::string(vectorWidthName(info.param.width)) +
                                  (info.param.cut ? "_cut" : "_halfwayTests");
                         });

}  // namespace
