#include "core/six_byte_lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"
#include "core/six_byte_real.h"

namespace {

// `Units` sums side by side go the double's way, `Width` to a register, and the halfway
// test and the exactness test (the double's sum and its error, as in halfwaySum) are noted
// on the way without a branch; false, with sums unchanged, where a lane needed the integer
// sum. Several registers side by side keep the vector unit busy while a term's sum waits
// for the one before it.
template <int Width, int Units>
[[gnu::always_inline]] inline bool sumTheDoublesWay(double* sums, const double* terms, int stride,
                                                    int count) {
  using six_byte_carried::kBelow;
  using six_byte_carried::kHalfway;
  using Doubles = typename Register<Width>::Doubles;
  using Unsigned = typename Register<Width>::Unsigned;
  constexpr int kRegisters = Units / Width;
  Doubles carried[kRegisters];
  std::memcpy(&carried, sums, sizeof carried);
  // The top bit set in a lane where a sum lay halfway and the double had rounded it.
  Unsigned needsIntegers[kRegisters] = {};
  for (int t = 0; t < count; ++t) {
#pragma GCC unroll 16
    for (int r = 0; r < kRegisters; ++r) {
      Doubles term;
      std::memcpy(&term, terms + static_cast<std::ptrdiff_t>(t) * stride + Width * r,
                  sizeof term);
      const Doubles rounded = term + carried[r];
      const auto bits = (Unsigned)rounded;  // NOLINT: a vector cast keeps the bits
      const Doubles back = rounded - term;
      const auto error = (Unsigned)((term - (rounded - back)) + (carried[r] - back));  // NOLINT
      const Unsigned notHalfway = (bits & kBelow) ^ kHalfway;  // 0 where halfway
      const Unsigned errorMagnitude = error << 1;              // 0 where exact
      needsIntegers[r] |= (notHalfway - 1) & (errorMagnitude | -errorMagnitude);
      carried[r] = (Doubles)((bits + kHalfway) & ~kBelow);  // NOLINT: the same
    }
  }
  Unsigned any = needsIntegers[0];
  for (int r = 1; r < kRegisters; ++r) any |= needsIntegers[r];
  std::uint64_t top = 0;
  for (int k = 0; k < Width; ++k) top |= any[k];
  if (top >> 63 != 0) return false;
  std::memcpy(sums, &carried, sizeof carried);
  return true;
}

// In the rare run where a lane needed the integer sum, the lanes are summed again one by
// one.
template <int Width, int Units>
[[gnu::always_inline]] inline void sumInRange(double* sums, const double* terms, int stride,
                                              int count) {
  if (sumTheDoublesWay<Width, Units>(sums, terms, stride, count)) return;
  for (int k = 0; k < Units; ++k) {
    for (int t = 0; t < count; ++t) {
      sums[k] = SixByteReal::sumCarriedInRange(terms[static_cast<std::ptrdiff_t>(t) * stride + k],
                                               sums[k]);
    }
  }
}

// Four registers of sums at a time, then the blocks of eight left.
template <int Width>
struct SumEightsInRange {
  [[gnu::always_inline]] bool operator()(double* sums, const double* terms, int stride, int count,
                                         int units) const {
    constexpr int kUnits = 4 * Width > 8 ? 4 * Width : 8;
    int k = 0;
    for (; k + kUnits <= units; k += kUnits) {
      sumInRange<Width, kUnits>(sums + k, terms + k, stride, count);
    }
    for (; k + 8 <= units; k += 8) sumInRange<Width, 8>(sums + k, terms + k, stride, count);
    return true;
  }
};

// The lanes' part of SixByteReal's carried operations: each result rounded to 40 bits, and
// a lane's note (its top bit) set where the double's way does not give the 48-bit result.
// The vectors go by reference: always inlined, no call passes them.
template <int Width>
struct CarriedLanes {
  using Doubles = typename Register<Width>::Doubles;
  using Unsigned = typename Register<Width>::Unsigned;

  // Halfway away from zero, as six_byte_carried::roundedTo40.
  [[gnu::always_inline]] static void roundTo40(Doubles& value) {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    // NOLINTNEXTLINE: a vector cast keeps the bits
    value = (Doubles)(((Unsigned)value + kHalfway) & ~kBelow);
  }
  // Where the double lies halfway between two SixByteReals.
  [[gnu::always_inline]] static void noteHalfway(Unsigned& notes, const Doubles& value) {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    notes |= (((Unsigned)value & kBelow) ^ kHalfway) - 1;  // NOLINT: the same
  }
  // Where the double's sum `rounded` lies halfway and its error (the two-sum steps) is not 0.
  [[gnu::always_inline]] static void noteRoundedToHalfway(Unsigned& notes, const Doubles& a,
                                                          const Doubles& b,
                                                          const Doubles& rounded) {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    const Doubles back = rounded - a;
    const Doubles error = (a - (rounded - back)) + (b - back);
    notes |= ((((Unsigned)rounded & kBelow) ^ kHalfway) - 1) & (Unsigned)(error != 0);  // NOLINT
  }
  // Beyond the range or below it, as six_byte_carried::outOfRange, in the doubles' own
  // comparisons (the baseline's vectors have none of 64-bit words).
  [[gnu::always_inline]] static void noteOutOfRange(Unsigned& notes, const Doubles& value) {
    const auto magnitude = (Doubles)((Unsigned)value & ~(std::uint64_t{1} << 63));  // NOLINT
    const auto beyond = magnitude >= 0x1p127;
    const auto below = (magnitude < 0x1p-128) & (magnitude != 0);
    notes |= (Unsigned)(beyond | below);  // NOLINT: the comparisons' masks
  }
};

template <int Width>
struct LearnRowInRange {
  [[gnu::always_inline]] bool operator()(double* row, const double* inputs, double rate,
                                         int count) const {
    using Lanes = CarriedLanes<Width>;
    typename Lanes::Unsigned declined = {};
    for (int k = 0; k < count; k += Width) {
      typename Lanes::Doubles product;
      typename Lanes::Doubles weight;
      std::memcpy(&product, inputs + k, sizeof product);
      std::memcpy(&weight, row + k, sizeof weight);
      product *= rate;
      // A product halfway in the double may have been rounded there: the integers decide.
      Lanes::noteHalfway(declined, product);
      Lanes::roundTo40(product);
      typename Lanes::Doubles sum = product + weight;
      Lanes::noteRoundedToHalfway(declined, product, weight, sum);
      Lanes::roundTo40(sum);
      Lanes::noteOutOfRange(declined, product);
      Lanes::noteOutOfRange(declined, sum);
      std::memcpy(row + k, &sum, sizeof sum);
    }
    return !anyTopBit<Width>(declined);
  }
};

template <int Width>
struct ScaleRowInRange {
  [[gnu::always_inline]] bool operator()(double* row, double scale, int count) const {
    using Lanes = CarriedLanes<Width>;
    typename Lanes::Unsigned declined = {};
    for (int k = 0; k < count; k += Width) {
      typename Lanes::Doubles product;
      std::memcpy(&product, row + k, sizeof product);
      product *= scale;
      Lanes::noteHalfway(declined, product);
      Lanes::roundTo40(product);
      Lanes::noteOutOfRange(declined, product);
      std::memcpy(row + k, &product, sizeof product);
    }
    return !anyTopBit<Width>(declined);
  }
};

// The longest row the lanes take.
constexpr int kLongestRow = 64;

// One sum after the other in a vector register's first lane, each kept: its rounding stays
// among the vector unit's operations, which take less time than the way to the integer
// unit and back, and each sum waits on the one before, so that the sums alone are on
// that way. The tests follow, side by side on the kept sums.
template <int Width>
struct RowSumInRange {
  [[gnu::always_inline]] bool operator()(double* sum, const double* row, int count) const {
    using Lanes = CarriedLanes<Width>;
    double sums[kLongestRow + 1 + Width];
    typename Register<2>::Doubles carried = {*sum, 0};
    sums[0] = *sum;
    for (int k = 0; k < count; ++k) {
      carried += typename Register<2>::Doubles{row[k], 0};
      CarriedLanes<2>::roundTo40(carried);
      sums[k + 1] = carried[0];
    }
    // Past the row its zeros leave the last sum as it is.
    for (int k = count + 1; k <= count + Width; ++k) sums[k] = carried[0];
    typename Lanes::Unsigned declined = {};
    for (int k = 0; k < count; k += Width) {
      typename Lanes::Doubles before;
      typename Lanes::Doubles term;
      typename Lanes::Doubles after;
      std::memcpy(&before, sums + k, sizeof before);
      std::memcpy(&term, row + k, sizeof term);
      std::memcpy(&after, sums + k + 1, sizeof after);
      Lanes::noteRoundedToHalfway(declined, before, term, before + term);
      Lanes::noteOutOfRange(declined, after);
    }
    *sum = carried[0];
    return !anyTopBit<Width>(declined);
  }
};

constexpr int roundedUpToEight(int count) { return (count + 7) / 8 * 8; }

}  // namespace

// One lane at a time, SixByteReal's carried operations themselves take the rows.
bool six_byte_carried::learnRowInRange(double* row, const double* inputs, double rate,
                                       int count) {
  if (vectorLanesInUse()) {
    return atChosenWidth<LearnRowInRange>(row, inputs, rate, roundedUpToEight(count));
  }
  std::uint64_t outOfRange = 0;
  for (int k = 0; k < count; ++k) {
    row[k] = SixByteReal::multiplyAddCarried(rate, inputs[k], row[k], outOfRange);
  }
  return outOfRange == 0;
}

bool six_byte_carried::scaleRowInRange(double* row, double scale, int count) {
  if (vectorLanesInUse()) {
    return atChosenWidth<ScaleRowInRange>(row, scale, roundedUpToEight(count));
  }
  std::uint64_t outOfRange = 0;
  for (int k = 0; k < count; ++k) row[k] = SixByteReal::productCarried(row[k], scale, outOfRange);
  return outOfRange == 0;
}

bool six_byte_carried::rowSumInRange(double& sum, const double* row, int count) {
  if (vectorLanesInUse() && count <= kLongestRow) {
    return atChosenWidth<RowSumInRange>(&sum, row, count);
  }
  std::uint64_t outOfRange = 0;
  for (int k = 0; k < count; ++k) sum = SixByteReal::sumCarried(sum, row[k], outOfRange);
  return outOfRange == 0;
}

void six_byte_carried::sumEightsInRange(double* sums, const double* terms, int stride, int count,
                                        int units) {
  atChosenWidth<SumEightsInRange>(sums, terms, stride, count, units);
}
