// Extended: each result is formed exactly, or with every bit below its last 64 kept
// as one sticky bit, in a 128-bit integer and rounded once, as the hardware unit does.
#include "core/extended.h"

#include <cstddef>
#include <cstring>
#include <utility>


namespace {

using soft_extended::Wide;

constexpr int kBias = Extended::kBias;
constexpr int kMaxExponent = Extended::kMaxExponent;
constexpr std::uint64_t kIntegerBit = Extended::kIntegerBit;
constexpr std::uint64_t kHalf = kIntegerBit;  // half the last place of the low 64 bits
// The result of an invalid operation (infinity minus infinity, zero times infinity, ...).
constexpr Extended kIndefinite = Extended::fromBits(0xFFFF, 0xC000000000000000U);

std::uint16_t signBit(bool negative) { return negative ? 0x8000U : 0U; }

Extended zero(bool negative) { return Extended::fromBits(signBit(negative), 0); }

Extended infinity(bool negative) {
  return Extended::fromBits(signBit(negative) | kMaxExponent, kIntegerBit);
}

int countLeadingZeros(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? std::countl_zero(high)
                   : 64 + std::countl_zero(static_cast<std::uint64_t>(value));
}

// A finite value that is not zero: significand with its top bit set times 2^(exponent - 63).
struct Parts {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

int exponentField(Extended value) { return value.signExponent() & kMaxExponent; }
bool isZero(Extended value) { return exponentField(value) == 0 && value.significand() == 0; }
bool isInfinity(Extended value) {
  return exponentField(value) == kMaxExponent && value.significand() == kIntegerBit;
}
bool isSpecial(Extended value) {
  return exponentField(value) == kMaxExponent || value.significand() == 0;
}

Parts unpack(Extended value) {
  const int field = exponentField(value);
  if (field != 0) {
    return {value.isNegative(), value.significand(), field - kBias};
  }
  const int shift = std::countl_zero(value.significand());
  return {value.isNegative(), value.significand() << shift, 1 - kBias - shift};
}

// The nearest value to magnitude * 2^(exponent - 127), the magnitude's top bit set; a
// low bit of the magnitude may stand for anything nonzero below it.
Extended roundWide(bool negative, Wide magnitude, int exponent) {
  int field = exponent + kBias;
  if (field >= kMaxExponent) {
    return infinity(negative);
  }
  if (field >= 1) {
    auto kept = static_cast<std::uint64_t>(magnitude >> 64);
    const auto rest = static_cast<std::uint64_t>(magnitude);
    if (rest > kHalf || (rest == kHalf && (kept & 1U) != 0)) {
      ++kept;
      if (kept == 0) {  // carried into the exponent
        kept = kIntegerBit;
        if (++field == kMaxExponent) {
          return infinity(negative);
        }
      }
    }
    return Extended::fromBits(signBit(negative) | static_cast<std::uint16_t>(field), kept);
  }
  // Gradual underflow: the significand moves right until the exponent is the smallest.
  const int shift = 64 + 1 - field;
  if (shift > 128) {
    return zero(negative);  // below half the smallest subnormal
  }
  const std::uint64_t kept = shift == 128 ? 0 : static_cast<std::uint64_t>(magnitude >> shift);
  const Wide roundBit = Wide{1} << (shift - 1);
  const Wide rest = magnitude & ((roundBit << 1) - 1);
  std::uint64_t rounded = kept;
  if (rest > roundBit || (rest == roundBit && (kept & 1U) != 0)) {
    ++rounded;
  }
  // Rounding up to 2^63 reaches the smallest normal value, exponent field 1.
  return Extended::fromBits(signBit(negative) | static_cast<std::uint16_t>(rounded >> 63),
                                rounded);
}

Extended quietNaN(Extended value) {
  return Extended::fromBits(value.signExponent(), value.significand() | (kIntegerBit >> 1));
}

// The NaN an operation with a NaN operand gives: of a signalling and a quiet one, the
// quiet one, whatever the significands and signs; of two alike, the larger significand.
Extended propagateNaN(Extended a, Extended b) {
  if (!a.isNaN()) {
    return quietNaN(b);
  }
  if (!b.isNaN()) {
    return quietNaN(a);
  }
  const std::uint64_t quiet = kIntegerBit >> 1;
  const bool aQuiet = (a.significand() & quiet) != 0;
  if (aQuiet != ((b.significand() & quiet) != 0)) {
    return aQuiet ? a : b;
  }
  const std::uint64_t aBits = a.significand() | quiet;
  const std::uint64_t bBits = b.significand() | quiet;
  if (aBits != bBits) {
    return quietNaN(aBits > bBits ? a : b);
  }
  return quietNaN(a.isNegative() ? b : a);
}

// dividend * 2^64 / divisor, both with their top bit set: a quotient of 64 or 65 bits.
Wide divideWide(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t& remainder) {
  // Past the quotient's top bit the rest is below the divisor, which one 128/64
  // division by the machine takes where it has one.
  const bool top = dividend >= divisor;
  const std::uint64_t rest = dividend - (top ? divisor : 0);
#if defined(__x86_64__)
  // A divisor without its top bit (never formed here) would overflow the machine's
  // division, which traps: it takes the compiler's.
  if (rest < divisor) {
    std::uint64_t quotient = 0;
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : "a"(std::uint64_t{0}), "d"(rest), [divisor] "rm"(divisor)
            : "cc");
    return Wide{top} << 64 | quotient;
  }
#endif
  const Wide wide = Wide{rest} << 64;
  const auto quotient = static_cast<std::uint64_t>(wide / divisor);
  remainder = static_cast<std::uint64_t>(wide - Wide{quotient} * divisor);
  return Wide{top} << 64 | quotient;
}

Extended add(Extended a, Extended b) {
  if (isSpecial(a) || isSpecial(b)) {
    if (a.isNaN() || b.isNaN()) {
      return propagateNaN(a, b);
    }
    if (isInfinity(a)) {
      return isInfinity(b) && a.isNegative() != b.isNegative() ? kIndefinite : a;
    }
    if (isInfinity(b)) {
      return b;
    }
    if (isZero(a)) {
      return isZero(b) ? zero(a.isNegative() && b.isNegative()) : b;
    }
    if (isZero(b)) {
      return a;
    }
  }
  Parts x = unpack(a);
  Parts y = unpack(b);
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    std::swap(x, y);
  }
  // The larger one at bits 126..63 leaves a bit for the carry; the smaller one is
  // aligned below it, any bits it loses kept as one sticky bit, which is always at
  // least two places below the last kept bit of the normalised result.
  const Wide larger = Wide{x.significand} << 63;
  const int distance = x.exponent - y.exponent;
  Wide smaller = 1;
  if (distance < 127) {
    const Wide aligned = Wide{y.significand} << 63;
    smaller = aligned >> distance;
    if ((smaller << distance) != aligned) {
      smaller |= 1U;
    }
  }
  const Wide sum = x.negative == y.negative ? larger + smaller : larger - smaller;
  if (sum == 0) {
    return zero(false);
  }
  const int shift = countLeadingZeros(sum);
  return roundWide(x.negative, sum << shift, x.exponent + 1 - shift);
}

}  // namespace

Extended::Extended(int value) {
  const auto wide = static_cast<std::int64_t>(value);
  const auto magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  *this = nearest(value < 0, magnitude, 0);
}

Extended::Extended(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0x7FF) {
    *this = fromBits(signBit(negative) | kMaxExponent, kIntegerBit | fraction << 11);
    if (isNaN()) {
      *this = quietNaN(*this);
    }
  } else if (field == 0) {
    *this = nearest(negative, fraction, -1074);
  } else {
    *this = fromBits(signBit(negative) | static_cast<std::uint16_t>(field - 1023 + kBias),
                     kIntegerBit | fraction << 11);
  }
}

Extended::Extended(SixByteReal value)
    : Extended(nearest(value.isNegative(), value.significand(), value.binaryExponent())) {}

Extended Extended::fromUnusualFloat(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t fraction = bits & 0x7FFFFFU;
  if (((bits >> 23) & 0xFFU) == 0) {
    return nearest(negative, fraction, -149);
  }
  const Extended special =
      fromBits(signBit(negative) | kMaxExponent, kIntegerBit | std::uint64_t{fraction} << 40);
  return special.isNaN() ? quietNaN(special) : special;
}

Extended Extended::nearest(bool negative, std::uint64_t significand, int exponent) {
  if (significand == 0) {
    return zero(negative);
  }
  const int shift = std::countl_zero(significand);
  return roundWide(negative, Wide{significand << shift} << 64, exponent + 63 - shift);
}

float Extended::toFloatAnyValue() const {
  const std::uint32_t sign = isNegative() ? 0x80000000U : 0U;
  if (exponentField(*this) == kMaxExponent) {
    // An infinity stays one; a NaN keeps its sign and the top of its payload.
    const auto payload = static_cast<std::uint32_t>(significand_ >> 40) & 0x7FFFFFU;
    return std::bit_cast<float>(sign | 0x7F800000U | (isNaN() ? payload | 0x400000U : 0U));
  }
  if (significand_ == 0) {
    return std::bit_cast<float>(sign);
  }
  const Parts parts = unpack(*this);
  // Kept bits and the bits below them: 40 for a normal single, more for a subnormal one.
  const int shift = parts.exponent >= -126 ? 40 : 40 - 126 - parts.exponent;
  if (shift > 64) {
    return std::bit_cast<float>(sign);  // below half the smallest subnormal
  }
  const std::uint64_t kept = shift == 64 ? 0 : parts.significand >> shift;
  const std::uint64_t roundBit = std::uint64_t{1} << (shift - 1);
  const std::uint64_t rest = parts.significand & ((roundBit << 1) - 1);
  std::uint64_t rounded = kept;
  if (rest > roundBit || (rest == roundBit && (kept & 1U) != 0)) {
    ++rounded;
  }
  if (shift != 40) {
    // A subnormal; rounding up to 2^23 gives the exponent field 1 by itself.
    return std::bit_cast<float>(sign | static_cast<std::uint32_t>(rounded));
  }
  // A carry to 2^24 moves the exponent up by one, the same as adding the carried bit.
  const std::uint64_t biased = static_cast<std::uint64_t>(parts.exponent + 127) << 23;
  const std::uint64_t field = biased + rounded - (std::uint64_t{1} << 23);
  if (field >= 0x7F800000U) {
    return std::bit_cast<float>(sign | 0x7F800000U);
  }
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>(field));
}

Extended::operator SixByteReal() const {
  if (exponentField(*this) == kMaxExponent) {
    // Far beyond every SixByteReal: reported as out of range.
    return SixByteReal::nearest(isNegative(), 1, 1 << 20);
  }
  if (significand_ == 0) {
    return {};
  }
  const Parts parts = unpack(*this);
  return SixByteReal::nearest(parts.negative, parts.significand, parts.exponent - 63);
}

Extended soft_extended::addAnyValues(Extended a, Extended b) { return add(a, b); }

Extended soft_extended::subtractAnyValues(Extended a, Extended b) {
  // A NaN operand comes through as it is, not negated.
  return a.isNaN() || b.isNaN() ? propagateNaN(a, b) : add(a, -b);
}

Extended soft_extended::multiplyAnyValues(Extended a, Extended b) {
  const bool negative = a.isNegative() != b.isNegative();
  if (isSpecial(a) || isSpecial(b)) {
    if (a.isNaN() || b.isNaN()) {
      return propagateNaN(a, b);
    }
    if (isInfinity(a) || isInfinity(b)) {
      return isZero(a) || isZero(b) ? kIndefinite : infinity(negative);
    }
    return zero(negative);
  }
  const Parts x = unpack(a);
  const Parts y = unpack(b);
  const Wide product = Wide{x.significand} * y.significand;
  const int exponent = x.exponent + y.exponent;
  if ((product >> 127) != 0) {
    return roundWide(negative, product, exponent + 1);
  }
  return roundWide(negative, product << 1, exponent);
}

Extended operator/(Extended a, Extended b) {
  const bool negative = a.isNegative() != b.isNegative();
  const int fieldA = exponentField(a);
  const int fieldB = exponentField(b);
  if (soft_extended::isNormal(fieldA) && soft_extended::isNormal(fieldB)) {
    // Two normal operands: the quotient's last 64 bits, the bit below them (the remainder
    // against half the divisor) and whether anything remains round it.
    std::uint64_t remainder = 0;
    const Wide quotient = divideWide(a.significand(), b.significand(), remainder);
    const bool top = (quotient >> 64) != 0;
    const auto low = static_cast<std::uint64_t>(quotient);
    std::uint64_t kept = top ? kIntegerBit | low >> 1 : low;
    const std::uint64_t rest = b.significand() - remainder;  // remainder >= rest: the bit below is 1
    const bool roundBit = top ? (low & 1U) != 0 : remainder >= rest;
    const bool exactHalf = top ? remainder == 0 : remainder == rest;
    int field = fieldA - fieldB + kBias - (top ? 0 : 1);
    if (roundBit && (!exactHalf || (kept & 1U) != 0)) {
      if (++kept == 0) {
        kept = kIntegerBit;
        ++field;
      }
    }
    if (field >= 1 && field < kMaxExponent) {
      return Extended::fromBits(signBit(negative) | static_cast<std::uint16_t>(field), kept);
    }
  }
  if (isSpecial(a) || isSpecial(b)) {
    if (a.isNaN() || b.isNaN()) {
      return propagateNaN(a, b);
    }
    if (isInfinity(a)) {
      return isInfinity(b) ? kIndefinite : infinity(negative);
    }
    if (isInfinity(b)) {
      return zero(negative);
    }
    if (isZero(b)) {
      return isZero(a) ? kIndefinite : infinity(negative);
    }
    return zero(negative);  // a is zero
  }
  const Parts x = unpack(a);
  const Parts y = unpack(b);
  // 64 or 65 quotient bits; the last one found, the bit below it and whether anything
  // remains decide the rounding.
  std::uint64_t remainder = 0;
  const Wide quotient = divideWide(x.significand, y.significand, remainder);
  if ((quotient >> 64) != 0) {
    const Wide magnitude = quotient << 63 | (remainder != 0 ? 1U : 0U);
    return roundWide(negative, magnitude, x.exponent - y.exponent);
  }
  // One more bit from the remainder: 2 * remainder against the divisor.
  const Wide twice = Wide{remainder} << 1;
  Wide low = 0;
  if (twice >= y.significand) {
    low = twice == y.significand ? kHalf : kHalf | 1U;
  } else if (remainder != 0) {
    low = 1;
  }
  return roundWide(negative, quotient << 64 | low, x.exponent - y.exponent - 1);
}

bool operator==(Extended a, Extended b) {
  if (a.isNaN() || b.isNaN()) {
    return false;
  }
  if (isZero(a) && isZero(b)) {
    return true;
  }
  return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

bool operator<(Extended a, Extended b) {
  if (a.isNaN() || b.isNaN() || (isZero(a) && isZero(b))) {
    return false;
  }
  if (a.isNegative() != b.isNegative()) {
    return a.isNegative();
  }
  // Same sign: the fields ordered as one number order the magnitudes.
  const bool smallerMagnitude =
      exponentField(a) != exponentField(b) ? exponentField(a) < exponentField(b)
                                           : a.significand() < b.significand();
  const bool equal = a.signExponent() == b.signExponent() && a.significand() == b.significand();
  return !equal && smallerMagnitude != a.isNegative();
}

// On the fields alone, without forming the bounds or the general comparisons: they are
// compared as the ordering compares magnitudes, exponent field and significand as one
// number, so an unnormal stands where that ordering puts it. 32767 is 400D:FFFE000000000000,
// 32768 is 400E:8000000000000000.
std::int16_t truncToInt16(Extended value) {
  if (value.isNaN()) {
    return 0;
  }
  constexpr int kField32767 = kBias + 14;
  constexpr std::uint64_t kSignificand32767 = std::uint64_t{0x7FFF} << 49;
  const int field = exponentField(value);
  const std::uint64_t significand = value.significand();
  if (value.isNegative()) {
    if (field > kField32767 + 1 || (field == kField32767 + 1 && significand >= kIntegerBit)) {
      return -32768;
    }
  } else if (field > kField32767 || (field == kField32767 && significand >= kSignificand32767)) {
    return 32767;
  }
  if (field < kBias) {  // below 1: zeros and subnormals too
    return 0;
  }
  const auto magnitude = static_cast<std::int32_t>(significand >> (63 - (field - kBias)));
  return static_cast<std::int16_t>(value.isNegative() ? -magnitude : magnitude);
}

float soft_extended::multiplyAddStoredAnyValues(float a, float b, float c) {
  return (Extended::fromFloat(a) * Extended::fromFloat(b) + Extended::fromFloat(c)).toFloat();
}
