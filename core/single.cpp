// Single: storing rounds the extended value once to single precision; decimal text goes
// to the nearest extended value first, as every expression of zorvane does.
#include "core/single.h"

#if !ZORVANE_REAL48

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace {

Single::RangeHandler rangeHandler = nullptr;

}  // namespace

float Single::beyondRange(float rounded) {
  if (rangeHandler != nullptr) {
    rangeHandler(205);
  }
  return std::signbit(rounded) ? -FLT_MAX : FLT_MAX;
}

bool Single::fromDecimalText(std::string_view text, Single& out) {
  const NearestBinary nearest = nearestBinary(text, 64, TieRule::toEven);
  if (nearest.kind == NearestBinary::Kind::tooLarge) {
    return false;
  }
  const std::uint64_t significand =
      nearest.kind == NearestBinary::Kind::finite ? nearest.significand : 0;
  const Evaluation value =
      asExtended(Extended::nearest(nearest.negative, significand, nearest.exponent));
  if (!std::isfinite(toFloat(value))) {
    return false;
  }
  out = Single(value);
  return true;
}

namespace {

// The expansion of significand * 2^exponent when that is significand * 5^k / 10^k with
// k <= 44 (a float below 2^24 and at least 2^-44 in its lowest set bit, every weight of a
// Run), in 128-bit integers instead of the general big-integer computation: the same digits.
bool expansionIn128Bits(bool negative, std::uint32_t significand, int exponent,
                        DecimalExpansion& out) {
  const int trailingZeros = std::countr_zero(significand);
  significand >>= trailingZeros;
  exponent += trailingZeros;
  if (exponent > 0 || exponent < -44) return false;
  __extension__ using Wide = unsigned __int128;
  constexpr std::uint64_t kFivePower27 = 7450580596923828125ULL;
  constexpr std::uint64_t kTenPower19 = 10000000000000000000ULL;
  const int k = -exponent;
  std::uint64_t five = 1;
  for (int i = 0; i < k % 27; ++i) five *= 5;
  Wide n = Wide{significand} * five;
  if (k >= 27) n *= kFivePower27;  // below 2^24 * 5^44 < 2^127
  // The decimal digits of n, most significant first.
  char digits[40];
  int length = 0;
  // A 64-bit value has at most 20 digits; width pads with leading zeros.
  const auto appendDigits = [&](std::uint64_t value, int width) {
    constexpr int kMostDigits = 20;
    char reversed[kMostDigits];
    int n10 = 0;
    do {
      reversed[n10++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && n10 < kMostDigits);
    while (n10 < width && n10 < kMostDigits) reversed[n10++] = '0';
    while (n10 > 0) digits[length++] = reversed[--n10];
  };
  const auto high = static_cast<std::uint64_t>(n / kTenPower19);
  const auto low = static_cast<std::uint64_t>(n % kTenPower19);
  if (high != 0) {
    appendDigits(high, 0);
    appendDigits(low, 19);
  } else {
    appendDigits(low, 0);
  }
  out = DecimalExpansion();
  out.negative = negative;
  out.pointPosition = length - k;
  int count = std::min(length, Single::kExpansionDigits);
  while (count > 0 && digits[count - 1] == '0') --count;
  std::copy(digits, digits + count, out.digits);
  out.count = count;
  return true;
}

}  // namespace

DecimalExpansion Single::decimalExpansion() const {
  const BinaryParts parts = binaryParts();
  DecimalExpansion expansion;
  if (parts.significand != 0 &&
      expansionIn128Bits(parts.negative, static_cast<std::uint32_t>(parts.significand),
                         parts.exponent, expansion)) {
    return expansion;
  }
  return exactDecimalExpansion(parts.negative, parts.significand, parts.exponent,
                               kExpansionDigits);
}

void Single::setRangeHandler(RangeHandler handler) { rangeHandler = handler; }

#if ZORVANE_HARDWARE_EXTENDED
// On the bits: the hardware cuts toward zero only after switching its rounding mode, a
// stall on every meter update.
std::int16_t truncToInt16(Evaluation value) { return truncToInt16(fromHardware(value)); }
#endif

#endif  // !ZORVANE_REAL48
