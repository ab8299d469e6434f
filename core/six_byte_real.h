// SixByteReal: the 48-bit real of the network core, used by both programs for the
// random draws and the row sums, and as `Real` itself in zorvane48.
// Every operation rounds the exact result to the nearest value, halfway away from zero,
// with integer arithmetic only, so every machine gives the same bits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/decimal.h"

class SixByteReal {
 public:
  // Layout, least significant byte first: byte 0 the exponent biased by 129 (0 means
  // the value 0), bytes 1..5 the 39 fraction bits with the sign in the top bit of byte 5.
  using Bytes = std::array<std::uint8_t, 6>;

  constexpr SixByteReal() = default;
  // Rounds to the nearest SixByteReal, halfway away from zero; an infinity or a NaN is
  // out of range (see setRangeHandler).
  SixByteReal(long double value);  // NOLINT(google-explicit-constructor): storing rounds
  SixByteReal(double value);  // NOLINT
  SixByteReal(int value);  // NOLINT: exact, in integer arithmetic

  // (negative ? -1 : 1) * significand * 2^exponent to the nearest SixByteReal, reported
  // when beyond the range as a stored overflow is.
  static SixByteReal nearest(bool negative, std::uint64_t significand, int exponent);

  static SixByteReal fromBytes(const Bytes& bytes);
  Bytes bytes() const;

  // Exact: 40 significant bits fit the 64 of long double.
  explicit operator long double() const;
  explicit operator double() const;

  bool isZero() const { return (halves_[0] & 0xFF) == 0; }
  bool isNegative() const { return !isZero() && (halves_[2] & 0x8000) != 0; }

  // value = significand * 2^binaryExponent, significand 40 bits with its top bit set
  // (0 for the value 0).
  std::uint64_t significand() const;
  int binaryExponent() const;

  friend SixByteReal operator+(SixByteReal a, SixByteReal b);
  friend SixByteReal operator-(SixByteReal a, SixByteReal b);
  friend SixByteReal operator*(SixByteReal a, SixByteReal b);
  friend SixByteReal operator/(SixByteReal a, SixByteReal b);
  SixByteReal operator-() const;
  SixByteReal& operator+=(SixByteReal b) { return *this = *this + b; }
  SixByteReal& operator-=(SixByteReal b) { return *this = *this - b; }
  SixByteReal& operator*=(SixByteReal b) { return *this = *this * b; }
  SixByteReal& operator/=(SixByteReal b) { return *this = *this / b; }

  friend bool operator==(SixByteReal a, SixByteReal b);
  friend bool operator<(SixByteReal a, SixByteReal b);
  friend bool operator!=(SixByteReal a, SixByteReal b) { return !(a == b); }
  friend bool operator>(SixByteReal a, SixByteReal b) { return b < a; }
  friend bool operator<=(SixByteReal a, SixByteReal b) { return !(b < a); }
  friend bool operator>=(SixByteReal a, SixByteReal b) { return !(a < b); }

  // Decimal text (already checked to be a decimal number) to the nearest value.
  // Returns false (and leaves `out` alone) when the magnitude is too large for the type;
  // a magnitude below the smallest value gives 0 and true.
  static bool fromDecimalText(std::string_view text, SixByteReal& out);

  // The exact decimal expansion cut after 12 significant digits.
  DecimalExpansion decimalExpansion() const;

  // A result beyond the largest magnitude calls this handler with 205, a division by
  // zero with 200 (the run-time error numbers); when it returns (or none is set), the
  // result is the largest magnitude with the sign of the exact result.
  using RangeHandler = void (*)(int errorNumber);
  static void setRangeHandler(RangeHandler handler);

 private:
  // The six bytes as a 48-bit word, byte 0 lowest, kept in three 16-bit parts (least
  // significant first): whole-word arithmetic on them is the same on every machine and
  // lets a value travel in a register.
  std::uint64_t word() const {
    return halves_[0] | static_cast<std::uint64_t>(halves_[1]) << 16 |
           static_cast<std::uint64_t>(halves_[2]) << 32;
  }
  static SixByteReal fromWord(std::uint64_t word) {
    SixByteReal result;
    result.halves_[0] = static_cast<std::uint16_t>(word);
    result.halves_[1] = static_cast<std::uint16_t>(word >> 16);
    result.halves_[2] = static_cast<std::uint16_t>(word >> 32);
    return result;
  }
  friend struct SixByteRealParts;

  std::uint16_t halves_[3] = {};
};

static_assert(sizeof(SixByteReal) == 6, "SixByteReal is six bytes");

// Cut toward zero to a 16-bit integer, saturating at the 16-bit range.
std::int16_t truncToInt16(SixByteReal value);
