// The lanes of carried SixByteReals: the kept products' sums, a learning unit's row and the
// inhibition's differences, fast paths that must give the bits of SixByteReal's carried
// operations. Where the machine lets them cut the double's results toward zero (x86-64,
// arm64), nothing lies halfway for them; elsewhere a result halfway by rounding is declined.
#pragma once

namespace six_byte_carried {
// Whether the lanes cut where the machine lets them (the default), or take the halfway
// tests as everywhere else: the tests hold both ways to the operators.
void cutWhereHeld(bool cut);

// `units` sums side by side, a multiple of eight: sums[k] := terms[t * stride + k] + sums[k]
// for every t from 0 to count - 1 in turn, each sum as SixByteReal::sumCarriedInRange gives
// it, at every width, none included.
void sumEightsInRange(double* sums, const double* terms, int stride, int count, int units);

// A learning step of a row of `count` values: row[k] := rate * inputs[k] + row[k], the
// product and then the sum as SixByteReal::multiplyAddCarried gives them. `count` is
// rounded up to a multiple of eight, the lanes beyond it zeros in both. False where a
// result left the range or lay halfway by rounding: the row is then of no use.
bool learnRowInRange(double* row, const double* inputs, double rate, int count);
// learnRowInRange and then rowSumInRange, as one.
bool learnRowAndSumInRange(double* row, const double* inputs, double rate, int count,
                           double& sum);
// row[k] := row[k] * scale, as SixByteReal::productCarried gives it, under the same terms.
bool scaleRowInRange(double* row, double scale, int count);
// values[k] := values[k] - subtrahend, as SixByteReal::sumCarried of values[k] and
// -subtrahend gives it, `count` rounded up as for learnRowInRange; false where one left the
// range or lay halfway by rounding.
bool differencesInRange(double* values, double subtrahend, int count);
// sum := sum + row[k] for k from 0 to count - 1 in turn, each as SixByteReal::sumCarried
// gives it, the row's eight lanes after it zeros; false, with sum of no use, where one left
// the range or lay halfway by rounding.
bool rowSumInRange(double& sum, const double* row, int count);
}  // namespace six_byte_carried
