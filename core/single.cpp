// Single: storing rounds the extended value once to single precision; decimal text goes
// to the nearest extended value first, as every expression of zorvane does.
#include "core/single.h"

#if !ZORVANE_REAL48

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

DecimalExpansion Single::decimalExpansion() const {
  const auto bits = std::bit_cast<std::uint32_t>(value_);
  const bool negative = (bits >> 31) != 0;
  const int exponentField = static_cast<int>((bits >> 23) & 0xFFU);
  std::uint32_t significand = bits & 0x7FFFFFU;
  int exponent = -149;  // subnormal
  if (exponentField == 0xFF) {
    // Not stored by this type; fromFloat may hand one in: shown as the largest single.
    significand = 0xFFFFFFU;
    exponent = 104;
  } else if (exponentField != 0) {
    significand |= 0x800000U;
    exponent = exponentField - 150;
  }
  return exactDecimalExpansion(negative, significand, exponent, 18);
}

void Single::setRangeHandler(RangeHandler handler) { rangeHandler = handler; }

#if ZORVANE_HARDWARE_EXTENDED
// On the bits: the hardware cuts toward zero only after switching its rounding mode, a
// stall on every meter update.
std::int16_t truncToInt16(Evaluation value) { return truncToInt16(fromHardware(value)); }
#endif

#endif  // !ZORVANE_REAL48
