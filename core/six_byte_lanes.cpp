#include "core/six_byte_lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"
#include "core/six_byte_real.h"

namespace {

// The sums of all eight lanes go the double's way, and the halfway test and the exactness
// test (the double's sum and its error, as in halfwaySum) are noted on the way without a
// branch; false, with sums unchanged, where a lane needed the integer sum.
struct SumEightTheDoublesWay {
  [[gnu::always_inline]] bool operator()(double* sums, const double* terms, int stride,
                                         int count) const {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    EightDoubles carried;
    std::memcpy(&carried, sums, sizeof carried);
    // The top bit set in a lane where a sum lay halfway and the double had rounded it.
    EightUnsigned needsIntegers = {};
    for (int t = 0; t < count; ++t) {
      EightDoubles term;
      std::memcpy(&term, terms + static_cast<std::ptrdiff_t>(t) * stride, sizeof term);
      const EightDoubles rounded = term + carried;
      const auto bits = (EightUnsigned)rounded;  // NOLINT: a vector cast keeps the bits
      const EightDoubles back = rounded - term;
      const auto error = (EightUnsigned)((term - (rounded - back)) + (carried - back));  // NOLINT
      const EightUnsigned notHalfway = (bits & kBelow) ^ kHalfway;  // 0 where halfway
      const EightUnsigned errorMagnitude = error << 1;              // 0 where exact
      needsIntegers |= (notHalfway - 1) & (errorMagnitude | -errorMagnitude);
      carried = (EightDoubles)((bits + kHalfway) & ~kBelow);  // NOLINT: the same
    }
    if (anyTopBit(needsIntegers)) return false;
    std::memcpy(sums, &carried, sizeof carried);
    return true;
  }
};

}  // namespace

// In the rare run where a lane needed the integer sum, the eight are summed again one by
// one.
void six_byte_carried::sumEightInRange(double* sums, const double* terms, int stride, int count) {
  if (atChosenWidth(SumEightTheDoublesWay{}, sums, terms, stride, count)) return;
  for (int k = 0; k < 8; ++k) {
    for (int t = 0; t < count; ++t) {
      sums[k] = SixByteReal::sumCarriedInRange(terms[static_cast<std::ptrdiff_t>(t) * stride + k],
                                               sums[k]);
    }
  }
}
