// SixByteReal: the 48-bit real of the network core, used by both programs for the
// random draws and the row sums, and as `Real` itself in zorvane48.
// Every operation rounds the exact result to the nearest value, halfway away from zero,
// with integer arithmetic only, so every machine gives the same bits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/system/decimal.h"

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

  // Inline, as the networks meet them in every term; the rare results at the ends of the
  // range are left to the general operations.
  friend SixByteReal operator+(SixByteReal a, SixByteReal b) { return sum(a.word(), b.word(), 0); }
  friend SixByteReal operator-(SixByteReal a, SixByteReal b) { return sum(a.word(), b.word(), 1); }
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

  static constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
  static constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
  static constexpr std::uint64_t kSignBit = kHiddenBit << 8;  // of the word
  // value = significand * 2^(exponent byte - kExponentOffset)
  static constexpr int kExponentOffset = 129 + 39;

  static std::uint64_t significandOf(std::uint64_t word) {
    return kHiddenBit | (word >> 8 & kFractionMask);
  }
  // The nearest value to (magnitude + r) * 2^(exponentByte - kExponentOffset), 0 <= r < 1,
  // for a magnitude of at least 2^40 or exact; 0 when it lies beyond the range (the caller
  // then takes the general operation).
  static std::uint64_t roundedWord(std::uint64_t negative, std::uint64_t magnitude,
                                   int exponentByte);
  static SixByteReal sum(std::uint64_t x, std::uint64_t y, std::uint64_t subtract);
  // The general operations, exact at every magnitude and at the ends of the range.
  static SixByteReal generalSum(SixByteReal a, SixByteReal b, bool subtract);
  static SixByteReal generalProduct(SixByteReal a, SixByteReal b);

  std::uint16_t halves_[3] = {};
};

inline std::uint64_t SixByteReal::roundedWord(std::uint64_t negative, std::uint64_t magnitude,
                                              int exponentByte) {
  int length = 64 - __builtin_clzll(magnitude);
  if (length > 40) {
    int shift = length - 40;
    std::uint64_t kept = (magnitude >> shift) + (magnitude >> (shift - 1) & 1);
    if (kept >> 40 != 0) {
      kept >>= 1;
      ++shift;
    }
    magnitude = kept;
    exponentByte += shift;
  } else {
    magnitude <<= 40 - length;
    exponentByte -= 40 - length;
  }
  if (exponentByte < 1 || exponentByte > 255) return 0;
  return ((magnitude & kFractionMask) | negative << 39) << 8 | static_cast<unsigned>(exponentByte);
}

// Both magnitudes in 64 bits, the larger one's top bit at bit 62. The smaller one is cut
// at bit 0 only when it lies more than 23 places below: the sum then has at least 62 bits
// and its exact floor rounds as the exact value does, for a difference L - S is floored as
// L - floor(S) - 1.
inline SixByteReal SixByteReal::sum(std::uint64_t x, std::uint64_t y, std::uint64_t subtract) {
  constexpr int kRoom = 23;
  int ex = static_cast<int>(x & 0xFF), ey = static_cast<int>(y & 0xFF);
  if (ey == 0) return fromWord(ex == 0 ? 0 : x);
  y ^= subtract << 47;
  if (ex == 0) return fromWord(y);
  std::uint64_t sx = significandOf(x), sy = significandOf(y);
  if (ex < ey || (ex == ey && sx < sy)) {
    std::swap(x, y);
    std::swap(ex, ey);
    std::swap(sx, sy);
  }
  const int distance = ex - ey;
  const std::uint64_t larger = sx << kRoom;
  std::uint64_t smaller = 0;
  bool cut = false;
  if (distance <= kRoom) {
    smaller = sy << (kRoom - distance);
  } else if (distance - kRoom < 64) {
    smaller = sy >> (distance - kRoom);
    cut = (sy & ((std::uint64_t{1} << (distance - kRoom)) - 1)) != 0;
  } else {
    cut = true;
  }
  const std::uint64_t negative = x >> 47 & 1;
  std::uint64_t magnitude;
  if (((x ^ y) & kSignBit) == 0) {
    magnitude = larger + smaller;
  } else {
    magnitude = larger - smaller - (cut ? 1 : 0);
    if (magnitude == 0) return SixByteReal();
  }
  const std::uint64_t word = roundedWord(negative, magnitude, ex - kRoom);
  if (word == 0) return generalSum(fromWord(x), fromWord(y), false);
  return fromWord(word);
}

inline SixByteReal operator*(SixByteReal a, SixByteReal b) {
  const std::uint64_t x = a.word(), y = b.word();
  if ((x & 0xFF) == 0 || (y & 0xFF) == 0) return SixByteReal();
  // Two 40-bit significands make 79 or 80 bits.
  __extension__ using Wide = unsigned __int128;
  const Wide product =
      static_cast<Wide>(SixByteReal::significandOf(x)) * SixByteReal::significandOf(y);
  const int shift = 39 + static_cast<int>(product >> 79);
  // Only the bits below the rounding bit are dropped: the top 41 bits decide.
  const auto top = static_cast<std::uint64_t>(product >> (shift - 1));
  const std::uint64_t word =
      SixByteReal::roundedWord((x ^ y) >> 47 & 1, top,
                               static_cast<int>(x & 0xFF) + static_cast<int>(y & 0xFF) -
                                   SixByteReal::kExponentOffset + shift - 1);
  if (word == 0) return SixByteReal::generalProduct(a, b);
  return SixByteReal::fromWord(word);
}

static_assert(sizeof(SixByteReal) == 6, "SixByteReal is six bytes");

// Cut toward zero to a 16-bit integer, saturating at the 16-bit range.
std::int16_t truncToInt16(SixByteReal value);
