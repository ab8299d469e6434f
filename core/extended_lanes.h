// The eight-lane sums of singles: the kept products' input sums and a learning unit's row,
// fast paths that must give the bits of addProductStored and multiplyStored, and so
// Extended's.
#pragma once

namespace soft_extended {
// `units` sums side by side, a multiple of eight up to 64: sums[k] := products[t * stride +
// k] + sums[k] for every t from 0 to count - 1 in turn, each stored as addProductStored
// stores it, where every sum takes the doubles' short way there; false, with sums
// unchanged, where one would not.
bool sumProductsStored(float* sums, const double* products, int stride, int count, int units);

// A learning unit's row of `count` singles: row[k] := rate * inputs[k] + row[k] as
// multiplyAddStored stores it, then sum := sum + row[k] in turn as addStored stores it;
// false, with the row of no use and sum unchanged, where one would not take the doubles'
// short way there, or a weight would leave the single's range or a sum its normal range.
bool learnRowStored(float* row, const float* inputs, float rate, int count, float& sum);
// row[k] := row[k] * scale as multiplyStored stores it; false, the row then of no use, where
// a product may lie beyond the single's range.
bool scaleRowStored(float* row, float scale, int count);
}  // namespace soft_extended
