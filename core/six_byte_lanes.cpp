#include "core/six_byte_lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"
#include "core/six_byte_real.h"

namespace {

// The sums of all lanes of `Blocks` blocks of eight go the double's way, and the halfway
// test and the exactness test (the double's sum and its error, as in halfwaySum) are noted
// on the way without a branch; false, with sums unchanged, where a lane needed the integer
// sum. Two blocks side by side keep the vector unit busy while a term's sum waits for the
// one before it.
template <int Blocks>
struct SumTheDoublesWay {
  [[gnu::always_inline]] bool operator()(double* sums, const double* terms, int stride,
                                         int count) const {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    EightDoubles carried[Blocks];
    std::memcpy(&carried, sums, sizeof carried);
    // The top bit set in a lane where a sum lay halfway and the double had rounded it.
    EightUnsigned needsIntegers[Blocks] = {};
    for (int t = 0; t < count; ++t) {
      for (int b = 0; b < Blocks; ++b) {
        EightDoubles term;
        std::memcpy(&term, terms + static_cast<std::ptrdiff_t>(t) * stride + 8 * b, sizeof term);
        const EightDoubles rounded = term + carried[b];
        const auto bits = (EightUnsigned)rounded;  // NOLINT: a vector cast keeps the bits
        const EightDoubles back = rounded - term;
        const auto error =
            (EightUnsigned)((term - (rounded - back)) + (carried[b] - back));  // NOLINT
        const EightUnsigned notHalfway = (bits & kBelow) ^ kHalfway;  // 0 where halfway
        const EightUnsigned errorMagnitude = error << 1;              // 0 where exact
        needsIntegers[b] |= (notHalfway - 1) & (errorMagnitude | -errorMagnitude);
        carried[b] = (EightDoubles)((bits + kHalfway) & ~kBelow);  // NOLINT: the same
      }
    }
    EightUnsigned any = needsIntegers[0];
    for (int b = 1; b < Blocks; ++b) any |= needsIntegers[b];
    if (anyTopBit(any)) return false;
    std::memcpy(sums, &carried, sizeof carried);
    return true;
  }
};

// In the rare run where a lane needed the integer sum, the block's lanes are summed again
// one by one.
template <int Blocks>
void sumBlocksInRange(double* sums, const double* terms, int stride, int count) {
  if (atChosenWidth(SumTheDoublesWay<Blocks>{}, sums, terms, stride, count)) return;
  for (int k = 0; k < 8 * Blocks; ++k) {
    for (int t = 0; t < count; ++t) {
      sums[k] = SixByteReal::sumCarriedInRange(terms[static_cast<std::ptrdiff_t>(t) * stride + k],
                                               sums[k]);
    }
  }
}

}  // namespace

void six_byte_carried::sumEightsInRange(double* sums, const double* terms, int stride, int count,
                                        int units) {
  int k = 0;
  for (; k + 16 <= units; k += 16) sumBlocksInRange<2>(sums + k, terms + k, stride, count);
  for (; k + 8 <= units; k += 8) sumBlocksInRange<1>(sums + k, terms + k, stride, count);
}
