// Number to text, shared by the console and every file writer: integers right-aligned in
// a width, reals in fixed point rounded half away from zero on their decimal expansion.
// Also the grammar of the numbers that the readers accept.
#pragma once

#include <cstdint>
#include <string_view>

// A real's decimal expansion, cut (not rounded) after a build's count of significant
// digits: value = (negative ? -1 : 1) * 0.d1 d2 ... dn * 10^pointPosition.
// count == 0 means the value 0 (negative may still be set for a negative zero).
struct DecimalExpansion {
  static constexpr int kMaxDigits = 24;
  bool negative = false;
  int count = 0;
  int pointPosition = 0;
  char digits[kMaxDigits] = {};  // '0'..'9', digits[0] != '0' unless count == 0
};

// A binary real as the writers take it: (negative ? -1 : 1) * significand * 2^exponent.
struct BinaryParts {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

// The exact expansion of (negative ? -1 : 1) * significand * 2^binaryExponent, cut after
// `significantDigits` (1..kMaxDigits) digits; trailing zeros of the kept digits are
// dropped. Exact for binary exponents from -kMaxBinaryExponent to +kMaxBinaryExponent,
// which covers every float, SixByteReal and double; an exponent outside is clamped.
constexpr int kMaxBinaryExponent = 1100;
DecimalExpansion exactDecimalExpansion(bool negative, std::uint64_t significand,
                                       int binaryExponent, int significantDigits);

// The value nearest to a decimal text in a binary format of `significandBits` bits
// (1..64): value = (negative ? -1 : 1) * significand * 2^exponent, the significand with
// its top bit set. Exact (a big-integer computation, no floating point, no heap) for texts
// of up to kMaxExactDigits significant digits; the readers cut texts at 64 characters.
// Magnitudes of 10^kTooLargeOrder and more are reported as tooLarge and those below
// 10^-kTinyOrder as zero: both lie far outside every format the program stores.
enum class TieRule { awayFromZero, toEven };
struct NearestBinary {
  static constexpr int kMaxExactDigits = 160;
  static constexpr int kTooLargeOrder = 60;
  static constexpr int kTinyOrder = 80;
  enum class Kind { zero, finite, tooLarge };
  Kind kind = Kind::zero;
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};
// `text` must satisfy isDecimalRealText; anything else gives zero.
NearestBinary nearestBinary(std::string_view text, int significandBits, TieRule ties);

// Longest text the formatters below produce, terminating zero included.
constexpr int kNumberTextSize = 80;

// Fixed point with `decimals` decimals (at least one digit before the point, no point for
// 0 decimals), rounded half away from zero on the expansion, the sign written apart (so
// -0.04 with one decimal is "-0.0"; a zero of either sign has no minus), padded on the
// left with blanks to `width`. Returns the length. Width and decimals are limited to what
// fits the buffer; a number whose digits alone would not fit is written as '*'s.
int formatFixed(const DecimalExpansion& value, int width, int decimals,
                char (&out)[kNumberTextSize]);

// The text formatFixed writes for the exact expansion of `value` cut after
// `significantDigits`, formed straight from the binary parts in integer arithmetic, without
// the expansion: for magnitudes below 10^(significantDigits - 1 - decimals), where rounding
// the cut expansion and rounding the value itself give the same digits, and for up to
// kMostDirectDecimals decimals and kMostDirectDigits significant digits. Returns the
// length, or 0 (writing nothing) for any other value: the caller takes the expansion then.
constexpr int kMostDirectDecimals = 27;
constexpr int kMostDirectDigits = 19;
int formatFixedDirect(const BinaryParts& value, int significantDigits, int width, int decimals,
                      char (&out)[kNumberTextSize]);

// Decimal digits with a minus sign when negative, padded on the left to `width`.
int formatInteger(long long value, int width, char (&out)[kNumberTextSize]);

// The grammar of a real as readers accept it: optional sign, digits, optionally a
// point and more digits, optionally E or e with an optional sign and digits.
bool isDecimalRealText(std::string_view text);

// An integer as the console reads it: optional sign, then decimal digits or "$" and
// hexadecimal digits. Decimal must fit 32 signed bits; hexadecimal up to 8 digits is
// taken as the 32-bit pattern. Returns false on anything else.
bool parseIntegerText(std::string_view text, std::int32_t& out);
