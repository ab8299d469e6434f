// The eight-lane sums of kept products stored as singles: the fast path of the input sums
// that must give the bits addProductStored, and so Extended, gives.
#pragma once

namespace soft_extended {
// `units` sums side by side, a multiple of eight up to 64: sums[k] := products[t * stride +
// k] + sums[k] for every t from 0 to count - 1 in turn, each stored as addProductStored
// stores it, where every sum takes the doubles' short way there; false, with sums
// unchanged, where one would not.
bool sumProductsStored(float* sums, const double* products, int stride, int count, int units);
}  // namespace soft_extended
