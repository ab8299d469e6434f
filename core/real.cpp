// The readers' and writers' view of Real: text in, decimal expansion out.
#include "core/real.h"

bool parseRealText(std::string_view text, Real& out) {
  if (!isDecimalRealText(text)) {
    return false;
  }
  return Real::fromDecimalText(text, out);
}

DecimalExpansion decimalExpansion(Real value) { return value.decimalExpansion(); }
