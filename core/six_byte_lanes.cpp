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

}  // namespace

void six_byte_carried::sumEightsInRange(double* sums, const double* terms, int stride, int count,
                                        int units) {
  atChosenWidth<SumEightsInRange>(sums, terms, stride, count, units);
}
