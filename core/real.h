// `Real`, the real type of the network state: the one place where the two programs differ.
// zorvane: Single (stored in single precision, evaluated in the 64-bit-significand Evaluation);
// zorvane48: SixByteReal (every operation rounded to 48 bits).
#pragma once

#include "core/six_byte_real.h"

#if ZORVANE_REAL48
using Real = SixByteReal;
#else
#include "core/single.h"
using Real = Single;
#endif

// Decimal text to Real, by the rules of the readers (error 106 on anything that is not
// a number of the reals' grammar or lies beyond the Real's range): returns false then and
// leaves `out` alone.
bool parseRealText(std::string_view text, Real& out);

// The decimal expansion the writers of reals round from.
DecimalExpansion decimalExpansion(Real value);

// formatFixed of the value's decimal expansion, without forming the expansion wherever the
// value's binary parts give the same text directly (every weight and activation of a Run).
int formatFixed(Real value, int width, int decimals, char (&out)[kNumberTextSize]);
