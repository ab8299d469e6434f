// The eight-lane sums of carried SixByteReal terms: the fast path of the kept products'
// sums that must give the bits SixByteReal::sumCarriedInRange gives.
#pragma once

namespace six_byte_carried {
// `units` sums side by side, a multiple of eight: sums[k] := terms[t * stride + k] + sums[k]
// for every t from 0 to count - 1 in turn, each sum as SixByteReal::sumCarriedInRange gives
// it.
void sumEightsInRange(double* sums, const double* terms, int stride, int count, int units);
}  // namespace six_byte_carried
