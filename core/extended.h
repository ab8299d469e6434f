// Extended: the type every expression of zorvane is evaluated in, a real with a 64-bit
// significand (explicit integer bit) and a 15-bit exponent, rounded to nearest, ties to
// even, after every operation. Where the machine's long double is that format (the x86
// floating-point unit) the hardware computes it; everywhere else, or with
// ZORVANE_SOFT_EXTENDED, SoftExtended does, with integer arithmetic only, bit for bit.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

#include "core/six_byte_real.h"

class SoftExtended {
 public:
  // The bit fields of the format: sign at bit 15 of signExponent, the exponent biased by
  // kBias below it; exponent 0 holds zero and the subnormals, kMaxExponent infinity and NaN.
  static constexpr int kBias = 16383;
  static constexpr int kMaxExponent = 0x7FFF;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

  constexpr SoftExtended() = default;
  // Exact.
  SoftExtended(int value);     // NOLINT(google-explicit-constructor)
  SoftExtended(double value);  // NOLINT(google-explicit-constructor)
  explicit SoftExtended(SixByteReal value);
  static SoftExtended fromFloat(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t field = (bits >> 23) & 0xFFU;
    if (field - 1 < 0xFEU) {  // normal
      return fromBits(static_cast<std::uint16_t>((bits >> 31) << 15 | (field - 127 + kBias)),
                      (kIntegerBit | std::uint64_t{bits & 0x7FFFFFU} << 40));
    }
    return fromUnusualFloat(bits);
  }
  static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    SoftExtended result;
    result.signExponent_ = signExponent;
    result.significand_ = significand;
    return result;
  }
  // (negative ? -1 : 1) * significand * 2^exponent, to the nearest value.
  static SoftExtended nearest(bool negative, std::uint64_t significand, int exponent);

  std::uint16_t signExponent() const { return signExponent_; }
  std::uint64_t significand() const { return significand_; }
  bool isNegative() const { return (signExponent_ >> 15) != 0; }
  bool isNaN() const {
    return (signExponent_ & kMaxExponent) == kMaxExponent && significand_ != kIntegerBit;
  }

  // To the nearest single, ties to even, with its subnormals; beyond its range an
  // infinity of the value's sign, and a NaN stays one.
  float toFloat() const;
  // To the nearest SixByteReal (halfway away from zero, beyond its range as it reports).
  operator SixByteReal() const;  // NOLINT(google-explicit-constructor)

  SoftExtended operator-() const { return fromBits(signExponent_ ^ 0x8000U, significand_); }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);

 private:
  static SoftExtended fromUnusualFloat(std::uint32_t bits);

  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

// Declared outside the class so that a Single, which widens to SoftExtended, finds them.
SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);

// Comparisons as the hardware makes them: a NaN is unordered (only != holds), -0 == +0.
bool operator==(SoftExtended a, SoftExtended b);
bool operator<(SoftExtended a, SoftExtended b);
inline bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
inline bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
inline bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
inline bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

// Cut toward zero to a 16-bit integer, saturating at the 16-bit range; NaN gives 0.
std::int16_t truncToInt16(SoftExtended value);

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
inline long double toHardware(SoftExtended value) {
  long double result = 0;
  const std::uint64_t significand = value.significand();
  const std::uint16_t signExponent = value.signExponent();
  std::memcpy(&result, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&result) + sizeof significand, &signExponent,
              sizeof signExponent);
  return result;
}
inline SoftExtended fromHardware(long double value) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&value) + sizeof significand,
              sizeof signExponent);
  return SoftExtended::fromBits(signExponent, significand);
}
#endif

#if ZORVANE_HARDWARE_EXTENDED
using Extended = long double;
inline Extended asExtended(SoftExtended value) { return toHardware(value); }
inline Extended widen(float value) { return value; }
inline float toFloat(Extended value) { return static_cast<float>(value); }
#else
using Extended = SoftExtended;
inline Extended asExtended(SoftExtended value) { return value; }
inline Extended widen(float value) { return SoftExtended::fromFloat(value); }
inline float toFloat(Extended value) { return value.toFloat(); }
#endif
