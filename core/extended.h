// Extended: our own real with a 64-bit significand (explicit integer bit) and a 15-bit
// exponent, rounded to nearest, ties to even, after every operation, in integer
// arithmetic only. `Evaluation` is the type every expression of zorvane is evaluated in:
// the machine's long double where it is that format (the x86 floating-point unit),
// Extended everywhere else or with ZORVANE_SOFT_EXTENDED, bit for bit the same.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

#include "core/six_byte_real.h"

class Extended {
 public:
  // The bit fields of the format: sign at bit 15 of signExponent, the exponent biased by
  // kBias below it; exponent 0 holds zero and the subnormals, kMaxExponent infinity and NaN.
  static constexpr int kBias = 16383;
  static constexpr int kMaxExponent = 0x7FFF;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

  constexpr Extended() = default;
  // Exact.
  Extended(int value);     // NOLINT(google-explicit-constructor)
  Extended(double value);  // NOLINT(google-explicit-constructor)
  explicit Extended(SixByteReal value);
  static Extended fromFloat(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t field = (bits >> 23) & 0xFFU;
    if (field - 1 < 0xFEU) {  // normal
      return fromBits(static_cast<std::uint16_t>((bits >> 31) << 15 | (field - 127 + kBias)),
                      (kIntegerBit | std::uint64_t{bits & 0x7FFFFFU} << 40));
    }
    if ((bits & 0x7FFFFFFFU) == 0) {
      return fromBits(static_cast<std::uint16_t>((bits >> 31) << 15), 0);
    }
    return fromUnusualFloat(bits);
  }
  static constexpr Extended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    Extended result;
    result.signExponent_ = signExponent;
    result.significand_ = significand;
    return result;
  }
  // (negative ? -1 : 1) * significand * 2^exponent, to the nearest value.
  static Extended nearest(bool negative, std::uint64_t significand, int exponent);

  std::uint16_t signExponent() const { return signExponent_; }
  std::uint64_t significand() const { return significand_; }
  bool isNegative() const { return (signExponent_ >> 15) != 0; }
  bool isNaN() const {
    return (signExponent_ & kMaxExponent) == kMaxExponent && significand_ != kIntegerBit;
  }

  // To the nearest single, ties to even, with its subnormals; beyond its range an
  // infinity of the value's sign, and a NaN stays one. Inline for the values of the
  // single's normal range, the ones the networks store.
  float toFloat() const {
    const int exponent = (signExponent_ & kMaxExponent) - kBias;
    if (exponent < -126 || exponent > 127) {
      return toFloatAnyValue();
    }
    const std::uint64_t kept = significand_ >> 40;
    const std::uint64_t rest = significand_ & ((std::uint64_t{1} << 40) - 1);
    const std::uint64_t half = std::uint64_t{1} << 39;
    const bool up = rest > half || (rest == half && (kept & 1U) != 0);
    // A carry to 2^24 moves the exponent up by one, the same as adding the carried bit.
    auto field = static_cast<std::uint32_t>(((exponent + 127) << 23) + (kept + up) - (1U << 23));
    field = field >= 0x7F800000U ? 0x7F800000U : field;
    return std::bit_cast<float>(field | static_cast<std::uint32_t>(isNegative()) << 31);
  }
  // To the nearest SixByteReal (halfway away from zero, beyond its range as it reports).
  operator SixByteReal() const;  // NOLINT(google-explicit-constructor)

  Extended operator-() const { return fromBits(signExponent_ ^ 0x8000U, significand_); }

 private:
  static Extended fromUnusualFloat(std::uint32_t bits);
  float toFloatAnyValue() const;

  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

namespace soft_extended {
// Every case, zeros, subnormals, infinities and NaNs included.
Extended addAnyValues(Extended a, Extended b);
Extended subtractAnyValues(Extended a, Extended b);
Extended multiplyAnyValues(Extended a, Extended b);
inline bool isNormal(int exponentField) {
  return exponentField != 0 && exponentField != Extended::kMaxExponent;
}
__extension__ typedef unsigned __int128 Wide;
// A magnitude with its top bit set rounded to its top 64 bits, to nearest even, with the
// exponent field of that top bit: false when the result leaves the normal range.
inline bool roundNormal(std::uint16_t sign, Wide magnitude, int field, Extended& out) {
  auto kept = static_cast<std::uint64_t>(magnitude >> 64);
  const auto rest = static_cast<std::uint64_t>(magnitude);
  if (rest > Extended::kIntegerBit || (rest == Extended::kIntegerBit && (kept & 1U) != 0)) {
    if (++kept == 0) {
      kept = Extended::kIntegerBit;
      ++field;
    }
  }
  if (field < 1 || field >= Extended::kMaxExponent) {
    return false;
  }
  out = Extended::fromBits(static_cast<std::uint16_t>(sign | field), kept);
  return true;
}
}  // namespace soft_extended

// Outside the class so that a Single, which widens to Extended, finds them. Addition
// and multiplication are inline for two normal operands and a normal result, the case of
// nearly every term the networks compute.
[[gnu::always_inline]] inline Extended operator*(Extended a, Extended b) {
  using soft_extended::Wide;
  const int fieldA = a.signExponent() & Extended::kMaxExponent;
  const int fieldB = b.signExponent() & Extended::kMaxExponent;
  const auto sign = static_cast<std::uint16_t>((a.signExponent() ^ b.signExponent()) & 0x8000U);
  if (!soft_extended::isNormal(fieldA) || !soft_extended::isNormal(fieldB)) {
    // A zero times a normal value (a pattern's empty cell) stays inline too.
    const bool zeroTimesNormal =
        (fieldA == 0 && a.significand() == 0 && soft_extended::isNormal(fieldB)) ||
        (fieldB == 0 && b.significand() == 0 && soft_extended::isNormal(fieldA));
    return zeroTimesNormal ? Extended::fromBits(sign, 0)
                           : soft_extended::multiplyAnyValues(a, b);
  }
  const int field = fieldA + fieldB - Extended::kBias;
  // Two significands of at most 32 bits (a widened single, a product of two) multiply
  // exactly in one 64-bit word: no rounding, and no 128-bit product where the machine
  // has none (WebAssembly).
  constexpr std::uint64_t kLowHalf = 0xFFFFFFFFU;
  if (((a.significand() | b.significand()) & kLowHalf) == 0) {
    const std::uint64_t exact = (a.significand() >> 32) * (b.significand() >> 32);
    const auto top = static_cast<int>(exact >> 63);
    if (field + top >= 1 && field + top < Extended::kMaxExponent) {
      return Extended::fromBits(static_cast<std::uint16_t>(sign | (field + top)),
                                exact << (1 - top));
    }
  }
  const Wide product = Wide{a.significand()} * b.significand();
  const auto top = static_cast<int>(product >> 127);
  Extended result;
  return soft_extended::roundNormal(sign, product << (1 - top),
                                    field + top, result)
             ? result
             : soft_extended::multiplyAnyValues(a, b);
}

[[gnu::always_inline]] inline Extended operator+(Extended a, Extended b) {
  int fieldA = a.signExponent() & Extended::kMaxExponent;
  int fieldB = b.signExponent() & Extended::kMaxExponent;
  if (!soft_extended::isNormal(fieldA) || !soft_extended::isNormal(fieldB)) {
    // A normal value plus a zero is that value.
    if (soft_extended::isNormal(fieldA) && fieldB == 0 && b.significand() == 0) {
      return a;
    }
    if (soft_extended::isNormal(fieldB) && fieldA == 0 && a.significand() == 0) {
      return b;
    }
    return soft_extended::addAnyValues(a, b);
  }
  // The larger magnitude first, chosen without a jump: which one it is is a coin toss.
  const bool swap = fieldA < fieldB || (fieldA == fieldB && a.significand() < b.significand());
  const Extended first = swap ? b : a;
  b = swap ? a : b;
  a = first;
  const int distance = swap ? fieldB - fieldA : fieldA - fieldB;
  fieldA = swap ? fieldB : fieldA;
  const bool negative = a.isNegative();
  // Where the smaller one loses no bit in its alignment and the larger has room for the
  // carry, the sum is exact in one 64-bit word: no rounding, no 128-bit arithmetic. One
  // test of the three conditions, so that full significands do not guess at each.
  const bool exactInOneWord =
      distance < 63 &&
      ((a.significand() & 1U) | (b.significand() & ((std::uint64_t{2} << (distance & 63)) - 1))) == 0;
  if (exactInOneWord) {
    const std::uint64_t larger = a.significand() >> 1;
    const std::uint64_t smaller = b.significand() >> (distance + 1);
    const std::uint64_t sum = negative == b.isNegative() ? larger + smaller : larger - smaller;
    if (sum == 0) {
      return {};
    }
    const int shift = std::countl_zero(sum);
    const int field = fieldA + 1 - shift;
    if (field >= 1 && field < Extended::kMaxExponent) {
      return Extended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | field),
                                sum << shift);
    }
  }
  // Within a significand's length of each other the sum is formed exactly in two words:
  // the larger significand's places and the 64 below them.
  if (distance <= 64) {
    const std::uint64_t x = a.significand();
    const std::uint64_t y = b.significand();
    const std::uint64_t within = distance < 64 ? y >> distance : 0;
    const std::uint64_t below = distance == 0 ? 0 : y << ((64 - distance) & 63);
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    int field = fieldA;
    if (negative == b.isNegative()) {
      std::uint64_t sum = 0;
      // A carry, as often as not, moves the sum one place down without a jump: the bit
      // moved out joins the bits below, the last of which stays as the sticky bit.
      const std::uint64_t carry = __builtin_add_overflow(x, within, &sum) ? 1U : 0U;
      high = sum >> carry | carry << 63;
      low = (sum << 63 & (0 - carry)) | below >> carry | (below & carry);
      field += static_cast<int>(carry);
    } else {
      const std::uint64_t difference = x - within - (below != 0 ? 1U : 0U);
      if (difference == 0) {
        return soft_extended::addAnyValues(a, b);
      }
      // More than one place of cancellation only where the bits below are one or none.
      const int shift = std::countl_zero(difference);
      const std::uint64_t fraction = 0 - below;
      high = difference << shift | (fraction >> 1) >> (63 - shift);
      low = fraction << shift;
      field -= shift;
    }
    const bool up = low > Extended::kIntegerBit ||
                    (low == Extended::kIntegerBit && (high & 1U) != 0);
    high += up ? 1U : 0U;
    if (high == 0) {  // rounded up to the next power of two
      high = Extended::kIntegerBit;
      ++field;
    }
    if (field >= 1 && field < Extended::kMaxExponent) {
      return Extended::fromBits(static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | field),
                                high);
    }
  }
  return soft_extended::addAnyValues(a, b);
}
// The sum with the second operand's sign turned, inline for two normal operands; out of
// line otherwise, where a NaN operand must come through as it is, not negated.
[[gnu::always_inline]] inline Extended operator-(Extended a, Extended b) {
  if (soft_extended::isNormal(a.signExponent() & Extended::kMaxExponent) &&
      soft_extended::isNormal(b.signExponent() & Extended::kMaxExponent)) {
    return a + -b;
  }
  return soft_extended::subtractAnyValues(a, b);
}
Extended operator/(Extended a, Extended b);

// Comparisons as the hardware makes them: a NaN is unordered (only != holds), -0 == +0.
bool operator==(Extended a, Extended b);
bool operator<(Extended a, Extended b);
inline bool operator!=(Extended a, Extended b) { return !(a == b); }
inline bool operator>(Extended a, Extended b) { return b < a; }
inline bool operator<=(Extended a, Extended b) { return a < b || a == b; }
inline bool operator>=(Extended a, Extended b) { return b < a || a == b; }

// Cut toward zero to a 16-bit integer, saturating at the 16-bit range; NaN gives 0.
std::int16_t truncToInt16(Extended value);

// Whether long double is the format in hardware, and whether zorvane evaluates in it.
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define ZORVANE_LONG_DOUBLE_IS_EXTENDED 1
#else
#define ZORVANE_LONG_DOUBLE_IS_EXTENDED 0
#endif
#if ZORVANE_LONG_DOUBLE_IS_EXTENDED && !ZORVANE_SOFT_EXTENDED
#define ZORVANE_HARDWARE_EXTENDED 1
#else
#define ZORVANE_HARDWARE_EXTENDED 0
#endif

#if ZORVANE_LONG_DOUBLE_IS_EXTENDED
#include <cstring>

// The same bits in the hardware's register format.
inline long double toHardware(Extended value) {
  long double result = 0;
  const std::uint64_t significand = value.significand();
  const std::uint16_t signExponent = value.signExponent();
  std::memcpy(&result, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&result) + sizeof significand, &signExponent,
              sizeof signExponent);
  return result;
}
inline Extended fromHardware(long double value) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&value) + sizeof significand,
              sizeof signExponent);
  return Extended::fromBits(signExponent, significand);
}
#endif

#if ZORVANE_HARDWARE_EXTENDED
using Evaluation = long double;
inline Evaluation asExtended(Extended value) { return toHardware(value); }
inline Evaluation widen(float value) { return value; }
inline float toFloat(Evaluation value) { return static_cast<float>(value); }
#else
using Evaluation = Extended;
inline Evaluation asExtended(Extended value) { return value; }
inline Evaluation widen(float value) { return Extended::fromFloat(value); }
inline float toFloat(Evaluation value) { return value.toFloat(); }
#endif

namespace soft_extended {
// a * b + c of three singles in Extended, stored as a single.
float multiplyAddStoredAnyValues(float a, float b, float c);
// The same with the product a * b already formed in a double (where it is exact), by way of
// doubles where they give the same bits.
[[gnu::always_inline]] inline float addProductStored(double product, float a, float b, float c) {
#if FLT_EVAL_METHOD != 0
  (void)product;
  return multiplyAddStoredAnyValues(a, b, c);  // doubles evaluated wider
#else
  // The product of two singles is exact in a double, and the sum is rounded there once, to
  // `sum`. Unless `sum` is a point halfway between two singles, the exact sum, its 64-bit
  // rounding and `sum` all lie between the same two such points (each rounding to nearest
  // stays on the side of a point that the format can hold), so that storing any of them
  // gives the same single.
  const double sum = product + static_cast<double>(c);
  const auto bits = std::bit_cast<std::uint64_t>(sum);
  // The double's exponent fields of the single's normal range, and the 29 bits below a
  // single's last place there.
  const std::uint64_t field = (bits >> 52) & 0x7FFU;
  constexpr std::uint64_t kBelowSingle = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
  if (field - 897 < 254 && (bits & kBelowSingle) != kHalfway) {
    return static_cast<float>(sum);
  }
  // Where the sum is exact (its rounding error, found by the two-sum steps, is zero),
  // storing it is one rounding of the exact value too.
  const double fromC = sum - product;
  const double error = (product - (sum - fromC)) + (static_cast<double>(c) - fromC);
  return error == 0.0 ? static_cast<float>(sum) : multiplyAddStoredAnyValues(a, b, c);
#endif
}
[[gnu::always_inline]] inline float multiplyAddStored(float a, float b, float c) {
  return addProductStored(static_cast<double>(a) * static_cast<double>(b), a, b, c);
}
// a * b of two singles stored: exact in a double, so that storing rounds once. A NaN
// takes the NaN rule of the extended unit, which doubles do not share.
[[gnu::always_inline]] inline float multiplyStored(float a, float b) {
#if FLT_EVAL_METHOD == 0
  const double product = static_cast<double>(a) * static_cast<double>(b);
  if (product == product) {
    return static_cast<float>(product);
  }
#endif
  return (Extended::fromFloat(a) * Extended::fromFloat(b)).toFloat();
}
}  // namespace soft_extended

// a * b + c of three singles, evaluated in Evaluation and stored as a single: the term of
// every input sum.
inline float multiplyAddStored(float a, float b, float c) {
#if ZORVANE_HARDWARE_EXTENDED
  return toFloat(widen(a) * widen(b) + widen(c));
#else
  return soft_extended::multiplyAddStored(a, b, c);
#endif
}
// a + b and a * b of two singles, stored as singles.
inline float addStored(float a, float b) {
#if ZORVANE_HARDWARE_EXTENDED
  return toFloat(widen(a) + widen(b));
#else
  return soft_extended::multiplyAddStored(1.0F, a, b);
#endif
}
inline float multiplyStored(float a, float b) {
#if ZORVANE_HARDWARE_EXTENDED
  return toFloat(widen(a) * widen(b));
#else
  return soft_extended::multiplyStored(a, b);
#endif
}
