// Single: the `Real` of zorvane, an IEEE single-precision value whose arithmetic is done
// in the 64-bit-significand extended type and rounded only when a result is stored.
// Used through core/real.h; zorvane48 does not use it.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/extended.h"
#include "core/six_byte_real.h"
#include "platform/system/decimal.h"

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "zorvane needs IEEE single precision floats");

class Single {
 public:
  constexpr Single() = default;
  // Storing rounds to single precision, to nearest even. A value beyond the single range
  // calls the range handler (see setRangeHandler), as a stored overflow would.
  Single(Evaluation value) {  // NOLINT(google-explicit-constructor): storing rounds
    // Inline: the networks store a Single for every term they compute. Rounding gives
    // an infinity exactly from the midpoint between the largest single and 2^128 on.
    value_ = toFloat(value);
    if (!std::isfinite(value_)) {
      value_ = beyondRange(value_);
    }
  }
  Single(double value) : Single(static_cast<Evaluation>(value)) {}  // NOLINT
  Single(int value) : Single(static_cast<Evaluation>(value)) {}     // NOLINT
  Single(SixByteReal value) : Single(static_cast<Evaluation>(value)) {}  // NOLINT

  // Reading widens exactly, so `a * b + c` of Singles is evaluated in the Evaluation type.
  operator Evaluation() const { return widen(value_); }  // NOLINT(google-explicit-constructor)
#if !ZORVANE_HARDWARE_EXTENDED
  // Exact, as a float widens exactly: for the tests and diagnostics that print a value.
  explicit operator long double() const { return value_; }
#endif
  float value() const { return value_; }
  // A result already rounded to single precision, stored: beyond the range as above.
  static Single stored(float rounded) {
    Single s;
    s.value_ = std::isfinite(rounded) ? rounded : beyondRange(rounded);
    return s;
  }
  static Single fromFloat(float f) {
    Single s;
    s.value_ = f;
    return s;
  }

  // Decimal text (already checked by isDecimalRealText) to the nearest Evaluation, then
  // stored. Returns false when the value lies beyond the single range.
  static bool fromDecimalText(std::string_view text, Single& out);

  // The exact decimal expansion cut after kExpansionDigits significant digits.
  static constexpr int kExpansionDigits = 18;
  DecimalExpansion decimalExpansion() const;
  // The value's sign, significand and binary exponent; a value that this type does not
  // store (fromFloat may hand in an infinity or a NaN) as the largest single. Inline: the
  // weights' dumps take the parts of every weight after every pattern.
  BinaryParts binaryParts() const {
    const auto bits = std::bit_cast<std::uint32_t>(value_);
    BinaryParts parts;
    parts.negative = (bits >> 31) != 0;
    const int exponentField = static_cast<int>((bits >> 23) & 0xFFU);
    parts.significand = bits & 0x7FFFFFU;
    parts.exponent = -149;  // subnormal
    if (exponentField == 0xFF) {
      parts.significand = 0xFFFFFFU;
      parts.exponent = 104;
    } else if (exponentField != 0) {
      parts.significand |= 0x800000U;
      parts.exponent = exponentField - 150;
    }
    return parts;
  }

  // Called with 205 when a stored value lies beyond the single range (the value is then
  // stored as the largest single of its sign when the handler returns or none is set).
  using RangeHandler = void (*)(int errorNumber);
  static void setRangeHandler(RangeHandler handler);

 private:
  // Reports the overflow and gives the largest single of the sign of the rounded value
  // (an infinity or a NaN).
  static float beyondRange(float rounded);

  float value_ = 0.0F;
};

// A SixByteReal meeting a Single is widened too: both are exact in the Evaluation type. Templates
// on the exact operand types, so that `Evaluation op Single` stays Evaluation's own operation
// instead of becoming ambiguous with these through SixByteReal(Evaluation).
template <class A, class B>
concept SingleMeetsSixByteReal = (std::same_as<A, SixByteReal> && std::same_as<B, Single>) ||
                                 (std::same_as<A, Single> && std::same_as<B, SixByteReal>);
template <class A, class B>
  requires SingleMeetsSixByteReal<A, B>
inline Evaluation operator+(A a, B b) { return Evaluation(a) + Evaluation(b); }
template <class A, class B>
  requires SingleMeetsSixByteReal<A, B>
inline Evaluation operator-(A a, B b) { return Evaluation(a) - Evaluation(b); }
template <class A, class B>
  requires SingleMeetsSixByteReal<A, B>
inline Evaluation operator*(A a, B b) { return Evaluation(a) * Evaluation(b); }
template <class A, class B>
  requires SingleMeetsSixByteReal<A, B>
inline Evaluation operator/(A a, B b) { return Evaluation(a) / Evaluation(b); }

// Cut toward zero to a 16-bit integer, saturating at the 16-bit range.
std::int16_t truncToInt16(Evaluation value);

// truncToInt16(a * b), for every meter. The product of two singles is exact in a double
// as in the Evaluation type, so it is cut there: the x87 format's value would go through
// memory on its way to the integer registers, a stall on every call.
inline std::int16_t truncProductToInt16(Single a, Single b) {
  const double product = static_cast<double>(a.value()) * static_cast<double>(b.value());
  if (product != product) return 0;
  if (product >= 32767) return 32767;
  if (product <= -32768) return -32768;
  return static_cast<std::int16_t>(product);
}

// truncToInt16(Single(factor) * value) for a whole factor of at most 2^13 in magnitude (the
// meters' 50), which a single holds exactly.
inline std::int16_t truncMultipleToInt16(int factor, Single value) {
  return truncProductToInt16(Single::fromFloat(static_cast<float>(factor)), value);
}
