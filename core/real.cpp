// The readers' and writers' view of Real: text in, decimal expansion and fixed-point text out.
#include "core/real.h"

bool parseRealText(std::string_view text, Real& out) {
  if (!isDecimalRealText(text)) {
    return false;
  }
  return Real::fromDecimalText(text, out);
}

DecimalExpansion decimalExpansion(Real value) { return value.decimalExpansion(); }

int formatFixed(Real value, int width, int decimals, char (&out)[kNumberTextSize]) {
  const int length =
      formatFixedDirect(value.binaryParts(), Real::kExpansionDigits, width, decimals, out);
  return length != 0 ? length : formatFixed(value.decimalExpansion(), width, decimals, out);
}
