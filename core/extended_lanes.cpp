#include "core/extended_lanes.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"

namespace {

// addProductStored on eight lanes, its tests noted on the way without a branch. A sum that
// lies halfway between two singles is declined only where its product is no single
// itself: a sum of two singles rounded to a double lies halfway only where it is exact
// (they are then at most 28 places apart, else the smaller lies below half the larger's
// last place), and the short way stores an exact sum as the extended unit does.
template <int /*Width: the compiler keeps these eight lanes in registers at every width*/>
struct SumEightProductsTheDoublesWay {
  [[gnu::always_inline]] bool operator()(float* sums, const double* products, int stride,
                                         int count) const {
    constexpr std::uint64_t kBelowSingle = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
    EightFloats carried;
    std::memcpy(&carried, sums, sizeof carried);
    // The top bit set in a lane where a sum left the single's normal range, or lay halfway
    // with a product that is no single.
    EightUnsigned declined = {};
    for (int t = 0; t < count; ++t) {
      EightDoubles product;
      std::memcpy(&product, products + static_cast<std::ptrdiff_t>(t) * stride, sizeof product);
      const EightDoubles sum = product + __builtin_convertvector(carried, EightDoubles);
      const auto bits = (EightUnsigned)sum;  // NOLINT: a vector cast keeps the bits
      const EightUnsigned field = ((bits >> 52) & 0x7FF) - 897;  // 0 to 253 in the normal range
      const EightUnsigned notHalfway = (bits & kBelowSingle) ^ kHalfway;  // 0 where halfway
      const EightUnsigned belowSingle =
          (EightUnsigned)product & kBelowSingle;  // NOLINT: 0 for a single
      declined |= (field | (253 - field)) | ((notHalfway - 1) & -belowSingle);
      carried = __builtin_convertvector(sum, EightFloats);
    }
    if (anyTopBit(declined)) return false;
    std::memcpy(sums, &carried, sizeof carried);
    return true;
  }
};

}  // namespace

bool soft_extended::sumEightProductsStored(float* sums, const double* products, int stride,
                                           int count) {
#if FLT_EVAL_METHOD != 0
  (void)sums, (void)products, (void)stride, (void)count;
  return false;
#else
  return atChosenWidth<SumEightProductsTheDoublesWay>(sums, products, stride, count);
#endif
}
