// SixByteReal: the 48-bit real of the network core, used by both programs for the
// random draws and the row sums, and as `Real` itself in zorvane48.
// Every operation rounds the exact result to the nearest value, halfway away from zero,
// with integer arithmetic only, so every machine gives the same bits.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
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

  // sum := a * b + sum, each operation rounded, when both results lie inside the range on
  // the inline paths; false, with sum unchanged, where either would need the general
  // operation (which may report a range error). For callers that then take the general
  // operations in their own order.
  static bool multiplyAddInRange(SixByteReal a, SixByteReal b, SixByteReal& sum) {
    std::uint64_t word = sum.word();
    if (!multiplyAddInRange(a.word(), b.word(), word)) return false;
    sum = fromWord(word);
    return true;
  }
  // The same on the values' 48-bit words (bits48), for callers that carry sums in registers.
  static bool multiplyAddInRange(std::uint64_t a, std::uint64_t b, std::uint64_t& sum);
  // The six bytes as one word, byte 0 lowest, and back.
  std::uint64_t bits48() const { return word(); }
  static SixByteReal fromBits48(std::uint64_t bits) { return fromWord(bits); }

  // Runs of products and sums carried in doubles. A double holds every SixByteReal exactly,
  // and a product or sum of two of them rounded to the double's 53 bits rounds to the same
  // 40 bits as the exact result, except where the 53 bits lie exactly halfway between two
  // SixByteReals: those few results are formed again with the integer operations.
  // `outOfRange` gains a bit wherever a result lies beyond the range or below it, where the
  // general operations would report or flush it; the carried values are then of no use.
  static double carried(std::uint64_t bits48);
  // The bits48 of a carried value inside the range, and the value itself.
  static std::uint64_t bits48OfCarried(double value);
  static SixByteReal fromCarried(double value) { return fromWord(bits48OfCarried(value)); }
  static double productCarried(double a, double b, std::uint64_t& outOfRange);
  static double sumCarried(double a, double b, std::uint64_t& outOfRange);
  // sumCarried where the caller knows that the sum lies inside the range.
  static double sumCarriedInRange(double a, double b);
  // sum + a * b, as operator* and then operator+ give it.
  static double multiplyAddCarried(double a, double b, double sum, std::uint64_t& outOfRange) {
    return sumCarried(productCarried(a, b, outOfRange), sum, outOfRange);
  }

  friend bool operator==(SixByteReal a, SixByteReal b) {
    return orderKey(a.word()) == orderKey(b.word());
  }
  friend bool operator<(SixByteReal a, SixByteReal b) {
    return orderKey(a.word()) < orderKey(b.word());
  }
  friend bool operator!=(SixByteReal a, SixByteReal b) { return !(a == b); }
  friend bool operator>(SixByteReal a, SixByteReal b) { return b < a; }
  friend bool operator<=(SixByteReal a, SixByteReal b) { return !(b < a); }
  friend bool operator>=(SixByteReal a, SixByteReal b) { return !(a < b); }

  // Decimal text (already checked to be a decimal number) to the nearest value.
  // Returns false (and leaves `out` alone) when the magnitude is too large for the type;
  // a magnitude below the smallest value gives 0 and true.
  static bool fromDecimalText(std::string_view text, SixByteReal& out);

  // The exact decimal expansion cut after kExpansionDigits significant digits.
  static constexpr int kExpansionDigits = 12;
  DecimalExpansion decimalExpansion() const;
  BinaryParts binaryParts() const { return {isNegative(), significand(), binaryExponent()}; }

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
  friend std::int16_t truncToInt16(SixByteReal value);
  friend std::int16_t truncMultipleToInt16(int factor, SixByteReal value);
  // truncToInt16 of the value of a word.
  static std::int16_t truncWordToInt16(std::uint64_t word) {
    if ((word & 0xFF) == 0) return 0;
    const int exponent = static_cast<int>(word & 0xFF) - kExponentOffset;
    std::uint64_t magnitude = 0;
    if (exponent >= 0) {
      magnitude = ~std::uint64_t{0};  // at least 2^39
    } else if (exponent > -64) {
      magnitude = significandOf(word) >> -exponent;
    }
    if ((word & kSignBit) != 0) {
      return magnitude >= 32768U ? std::int16_t{-32768}
                                 : static_cast<std::int16_t>(-static_cast<int>(magnitude));
    }
    return magnitude >= 32767U ? std::int16_t{32767} : static_cast<std::int16_t>(magnitude);
  }

  static constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
  static constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
  static constexpr std::uint64_t kSignBit = kHiddenBit << 8;  // of the word
  // value = significand * 2^(exponent byte - kExponentOffset)
  static constexpr int kExponentOffset = 129 + 39;

  // A whole number ordered as the values are: 0 for every zero, the exponent byte above the
  // fraction for the magnitude, negated for negative values.
  static std::int64_t orderKey(std::uint64_t word) {
    if ((word & 0xFF) == 0) return 0;
    const auto magnitude = static_cast<std::int64_t>((word & 0xFF) << 39 | (word >> 8 & kFractionMask));
    return (word & kSignBit) != 0 ? -magnitude : magnitude;
  }
  static std::uint64_t significandOf(std::uint64_t word) {
    return kHiddenBit | (word >> 8 & kFractionMask);
  }
  // The nearest value to (magnitude + r) * 2^(exponentByte - kExponentOffset), 0 <= r < 1,
  // for a magnitude of at least 2^40 or exact; 0 when it lies beyond the range (the caller
  // then takes the general operation).
  static std::uint64_t roundedWord(std::uint64_t negative, std::uint64_t magnitude,
                                   int exponentByte);
  static SixByteReal sum(std::uint64_t x, std::uint64_t y, std::uint64_t subtract);
  // The inline paths of the sum and the product: false where the result needs the general
  // operation (it lies beyond the range, or below it).
  static bool trySum(std::uint64_t x, std::uint64_t y, std::uint64_t subtract,
                     std::uint64_t& result);
  static bool tryProduct(std::uint64_t x, std::uint64_t y, std::uint64_t& result);
  // The word of (-1)^negative * (larger +- smaller) for two significands `distance`
  // exponent places apart, larger one first: trySum's alignment and rounding; 0 for an
  // exact cancellation, false beyond or below the range.
  static bool roundedSum(std::uint64_t negative, std::uint64_t larger, std::uint64_t smaller,
                         int distance, bool subtract, int exponentByte, std::uint64_t& result);
  // The general operations, exact at every magnitude and at the ends of the range.
  static SixByteReal generalSum(SixByteReal a, SixByteReal b, bool subtract);
  static SixByteReal generalProduct(SixByteReal a, SixByteReal b);
  // The carried product and sum where the double's result lies halfway (`rounded` is the
  // double's sum): formed exactly with the integer operations, a NaN where beyond or below
  // the range. Returned, not noted through a reference, so that the callers' notes stay in
  // registers rather than in memory on every term.
  static double halfwayProduct(double a, double b);
  static double halfwaySum(double a, double b, double rounded);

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
inline bool SixByteReal::trySum(std::uint64_t x, std::uint64_t y, std::uint64_t subtract,
                                std::uint64_t& result) {
  int ex = static_cast<int>(x & 0xFF), ey = static_cast<int>(y & 0xFF);
  if (ey == 0) {
    result = ex == 0 ? 0 : x;
    return true;
  }
  y ^= subtract << 47;
  if (ex == 0) {
    result = y;
    return true;
  }
  std::uint64_t sx = significandOf(x), sy = significandOf(y);
  if (ex < ey || (ex == ey && sx < sy)) {
    std::swap(x, y);
    std::swap(ex, ey);
    std::swap(sx, sy);
  }
  return roundedSum(x >> 47 & 1, sx, sy, ex - ey, ((x ^ y) & kSignBit) != 0, ex, result);
}

inline bool SixByteReal::roundedSum(std::uint64_t negative, std::uint64_t larger,
                                    std::uint64_t smaller, int distance, bool subtract,
                                    int exponentByte, std::uint64_t& result) {
  constexpr int kRoom = 23;
  const std::uint64_t top = larger << kRoom;
  std::uint64_t aligned = 0;
  bool cut = false;
  if (distance <= kRoom) {
    aligned = smaller << (kRoom - distance);
  } else if (distance - kRoom < 64) {
    aligned = smaller >> (distance - kRoom);
    cut = (smaller & ((std::uint64_t{1} << (distance - kRoom)) - 1)) != 0;
  } else {
    cut = true;
  }
  std::uint64_t magnitude;
  if (!subtract) {
    magnitude = top + aligned;
  } else {
    magnitude = top - aligned - (cut ? 1 : 0);
    if (magnitude == 0) {
      result = 0;
      return true;
    }
  }
  result = roundedWord(negative, magnitude, exponentByte - kRoom);
  return result != 0;
}

inline SixByteReal SixByteReal::sum(std::uint64_t x, std::uint64_t y, std::uint64_t subtract) {
  std::uint64_t result;
  if (trySum(x, y, subtract, result)) return fromWord(result);
  return generalSum(fromWord(x), fromWord(y ^ subtract << 47), false);
}

inline bool SixByteReal::tryProduct(std::uint64_t x, std::uint64_t y, std::uint64_t& result) {
  if ((x & 0xFF) == 0 || (y & 0xFF) == 0) {
    result = 0;
    return true;
  }
  // Two 40-bit significands make 79 or 80 bits.
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(significandOf(x)) * significandOf(y);
  const int shift = 39 + static_cast<int>(product >> 79);
  // Only the bits below the rounding bit are dropped: the top 41 bits decide.
  const auto top = static_cast<std::uint64_t>(product >> (shift - 1));
  result = roundedWord((x ^ y) >> 47 & 1, top,
                       static_cast<int>(x & 0xFF) + static_cast<int>(y & 0xFF) -
                           kExponentOffset + shift - 1);
  return result != 0;
}

inline SixByteReal operator*(SixByteReal a, SixByteReal b) {
  std::uint64_t word;
  if (SixByteReal::tryProduct(a.word(), b.word(), word)) return SixByteReal::fromWord(word);
  return SixByteReal::generalProduct(a, b);
}

// tryProduct and then trySum, with the product kept apart in its sign, exponent byte and
// significand instead of being packed into a word and taken apart again.
inline bool SixByteReal::multiplyAddInRange(std::uint64_t a, std::uint64_t b,
                                            std::uint64_t& sum) {
  const int ea = static_cast<int>(a & 0xFF), eb = static_cast<int>(b & 0xFF);
  const std::uint64_t c = sum;
  const int ec = static_cast<int>(c & 0xFF);
  if (ea == 0 || eb == 0) {  // a zero product leaves the sum, or 0
    if (ec == 0) sum = 0;
    return true;
  }
  __extension__ using Wide = unsigned __int128;
  const Wide exact = static_cast<Wide>(significandOf(a)) * significandOf(b);
  const int high = static_cast<int>(exact >> 79);
  // The top 41 bits, halfway away from zero to 40.
  const auto top = static_cast<std::uint64_t>(exact >> (38 + high));
  std::uint64_t kp = (top >> 1) + (top & 1);
  int ep = ea + eb - 129 + high;
  const int carry = static_cast<int>(kp >> 40);
  kp >>= carry;
  ep += carry;
  if (ep < 1 || ep > 255) return false;
  const std::uint64_t negativeP = (a ^ b) >> 47 & 1;
  if (ec == 0) {
    sum = ((kp & kFractionMask) | negativeP << 39) << 8 | static_cast<unsigned>(ep);
    return true;
  }
  const std::uint64_t kc = significandOf(c);
  const std::uint64_t negativeC = c >> 47 & 1;
  const bool productLarger = ep > ec || (ep == ec && kp >= kc);
  std::uint64_t result;
  if (!roundedSum(productLarger ? negativeP : negativeC, productLarger ? kp : kc,
                  productLarger ? kc : kp, productLarger ? ep - ec : ec - ep,
                  negativeP != negativeC, productLarger ? ep : ec, result)) {
    return false;
  }
  sum = result;
  return true;
}

// The carried doubles. Rounding needs the double's arithmetic to be binary64 to the nearest,
// with no wider intermediate.
static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0,
              "carried SixByteReals need plain binary64 arithmetic");

namespace six_byte_carried {

inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double doubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The double's 13 fraction bits below a SixByteReal's 40 significant bits.
constexpr std::uint64_t kBelow = (std::uint64_t{1} << 13) - 1;
constexpr std::uint64_t kHalfway = std::uint64_t{1} << 12;
// A SixByteReal's exponent byte is the double's biased exponent less this.
constexpr std::uint64_t kExponentShift = 1023 - 129;
// The magnitude's bits (the sign shifted out) from 2^-128, the smallest SixByteReal, to
// below 2^127, beyond the largest.
constexpr std::uint64_t kSmallestMagnitude = (kExponentShift + 1) << 53;
constexpr std::uint64_t kMagnitudeSpan = std::uint64_t{255} << 53;

// Halfway away from zero: half a unit added to the magnitude's bits carries into the
// exponent where the significand overflows.
inline double roundedTo40(std::uint64_t bits) { return doubleOf((bits + kHalfway) & ~kBelow); }

inline std::uint64_t outOfRange(double value) {
  const std::uint64_t magnitude = bitsOf(value) << 1;
  return static_cast<std::uint64_t>(magnitude - kSmallestMagnitude >= kMagnitudeSpan) &
         static_cast<std::uint64_t>(magnitude != 0);
}

}  // namespace six_byte_carried

inline double SixByteReal::carried(std::uint64_t bits48) {
  using namespace six_byte_carried;
  const std::uint64_t exponentByte = bits48 & 0xFF;
  const std::uint64_t bits = (bits48 >> 47) << 63 | (exponentByte + kExponentShift) << 52 |
                             (bits48 >> 8 & kFractionMask) << 13;
  return doubleOf(exponentByte == 0 ? 0 : bits);
}

inline std::uint64_t SixByteReal::bits48OfCarried(double value) {
  using namespace six_byte_carried;
  const std::uint64_t bits = bitsOf(value);
  if (bits << 1 == 0) return 0;
  const std::uint64_t exponentByte = ((bits >> 52 & 0x7FF) - kExponentShift) & 0xFF;
  return (bits >> 63) << 47 | (bits >> 13 & kFractionMask) << 8 | exponentByte;
}

inline double SixByteReal::productCarried(double a, double b, std::uint64_t& outOfRange) {
  using namespace six_byte_carried;
  const std::uint64_t bits = bitsOf(a * b);
  const double product =
      (bits & kBelow) == kHalfway ? halfwayProduct(a, b) : roundedTo40(bits);
  outOfRange |= six_byte_carried::outOfRange(product);
  return product;
}

namespace six_byte_carried {

// Whether the double's sum `rounded` of a and b lies halfway between two SixByteReals and the
// double had to round to reach it: only there does the double's way miss the 48-bit sum.
// Values a few places apart land halfway often, and exactly, so the exactness is tested with
// the halfway point, by the two-sum steps, without a branch: a branch on the halfway point
// alone would be a coin toss on such terms.
inline bool roundedToHalfway(double a, double b, double rounded) {
  const double back = rounded - a;
  const double error = (a - (rounded - back)) + (b - back);
  return static_cast<bool>(static_cast<unsigned>((bitsOf(rounded) & kBelow) == kHalfway) &
                           static_cast<unsigned>(error != 0));
}

}  // namespace six_byte_carried

// Many sums side by side keep the unit busy without the two-sum steps on every term: the
// branch on the halfway point costs less here.
inline double SixByteReal::sumCarriedInRange(double a, double b) {
  using namespace six_byte_carried;
  const double rounded = a + b;
  const std::uint64_t bits = bitsOf(rounded);
  if ((bits & kBelow) == kHalfway) [[unlikely]] return halfwaySum(a, b, rounded);
  return roundedTo40(bits);
}

inline double SixByteReal::sumCarried(double a, double b, std::uint64_t& outOfRange) {
  using namespace six_byte_carried;
  const double rounded = a + b;
  const double sum = roundedToHalfway(a, b, rounded) ? halfwaySum(a, b, rounded)
                                                     : roundedTo40(bitsOf(rounded));
  outOfRange |= six_byte_carried::outOfRange(sum);
  return sum;
}

static_assert(sizeof(SixByteReal) == 6, "SixByteReal is six bytes");

// Cut toward zero to a 16-bit integer, saturating at the 16-bit range.
inline std::int16_t truncToInt16(SixByteReal value) {
  return SixByteReal::truncWordToInt16(value.word());
}

// truncToInt16(SixByteReal(factor) * value) for a whole factor of at most 2^13 in magnitude
// (the meters' 50): their product in a double is exact (40 + 13 bits), so rounding it to
// 40 bits there is the 48-bit product, halfway points included. A value of 2^112 or more,
// whose product may leave the range, takes operator*, which reports it.
inline std::int16_t truncMultipleToInt16(int factor, SixByteReal value) {
  constexpr std::uint64_t kLargestSafeByte = 240;  // value < 2^112
  const std::uint64_t word = value.word();
  if ((word & 0xFF) > kLargestSafeByte) return truncToInt16(SixByteReal(factor) * value);
  const double product = six_byte_carried::roundedTo40(
      six_byte_carried::bitsOf(static_cast<double>(factor) * SixByteReal::carried(word)));
  if (product >= 32767) return 32767;
  if (product <= -32768) return -32768;
  return static_cast<std::int16_t>(product);
}
