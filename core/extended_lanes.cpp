#include "core/extended_lanes.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"

namespace {

constexpr int kMostUnits = 64;


// addProductStored on eight lanes, its tests noted on the way without a branch. A sum that
// lies halfway between two singles is declined only where its product is no single
// itself: a sum of two singles rounded to a double lies halfway only where it is exact
// (they are then at most 28 places apart, else the smaller lies below half the larger's
// last place), and the short way stores an exact sum as the extended unit does. `Groups`
// blocks of eight go side by side, so that the vector unit has work while each term's sum
// waits for the one before.
template <int Groups>
[[gnu::always_inline]] inline bool sumGroupsTheDoublesWay(float* sums, const double* products,
                                                          int stride, int count) {
  constexpr std::uint64_t kBelowSingle = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
  EightFloats carried[Groups];
  std::memcpy(&carried, sums, sizeof carried);
  // The top bit set in a lane where a sum left the single's normal range, or lay halfway
  // with a product that is no single.
  EightUnsigned declined = {};
  for (int t = 0; t < count; ++t) {
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
      EightDoubles product;
      std::memcpy(&product, products + static_cast<std::ptrdiff_t>(t) * stride + 8 * g,
                  sizeof product);
      const EightDoubles sum = product + __builtin_convertvector(carried[g], EightDoubles);
      const auto bits = (EightUnsigned)sum;  // NOLINT: a vector cast keeps the bits
      const EightUnsigned field = ((bits >> 52) & 0x7FF) - 897;  // 0 to 253 in the normal range
      const EightUnsigned notHalfway = (bits & kBelowSingle) ^ kHalfway;  // 0 where halfway
      const EightUnsigned belowSingle =
          (EightUnsigned)product & kBelowSingle;  // NOLINT: 0 for a single
      declined |= (field | (253 - field)) | ((notHalfway - 1) & -belowSingle);
      carried[g] = __builtin_convertvector(sum, EightFloats);
    }
  }
  if (anyTopBit(declined)) return false;
  std::memcpy(sums, &carried, sizeof carried);
  return true;
}

// Blocks of eight, several at a time as the registers hold them (four with AVX2, two in
// the baseline's 16-byte registers), then the blocks left; the sums are kept apart until
// every block has taken the short way.
template <int Width>
struct SumProductsTheDoublesWay {
  [[gnu::always_inline]] bool operator()(float* sums, const double* products, int stride,
                                         int count, int units) const {
    constexpr int kGroups = Width >= 4 ? 4 : 2;
    float kept[kMostUnits];
    std::memcpy(kept, sums, sizeof(float) * static_cast<std::size_t>(units));
    int k = 0;
    for (; k + 8 * kGroups <= units; k += 8 * kGroups) {
      if (!sumGroupsTheDoublesWay<kGroups>(kept + k, products + k, stride, count)) return false;
    }
    for (; k + 8 <= units; k += 8) {
      if (!sumGroupsTheDoublesWay<1>(kept + k, products + k, stride, count)) return false;
    }
    std::memcpy(sums, kept, sizeof(float) * static_cast<std::size_t>(units));
    return true;
  }
};

}  // namespace

bool soft_extended::sumProductsStored(float* sums, const double* products, int stride, int count,
                                      int units) {
#if FLT_EVAL_METHOD != 0
  (void)sums, (void)products, (void)stride, (void)count, (void)units;
  return false;
#else
  if (units > kMostUnits || units % 8 != 0) return false;
  return atChosenWidth<SumProductsTheDoublesWay>(sums, products, stride, count, units);
#endif
}
