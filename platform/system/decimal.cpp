// Number to text and text to number, exactly: fixed-size big unsigned integers on the stack
// carry every conversion, so no result depends on the machine's floating point and nothing
// touches the heap.
#include "platform/system/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace {

// 128-bit integers are a compiler extension (GCC, Clang); __extension__ says so.
__extension__ typedef unsigned __int128 Wide;

// A non-negative integer of up to kLimbs 32-bit limbs, least significant first. The
// callers size their numbers so that no operation exceeds the capacity; should one try,
// the top limbs are dropped rather than written out of bounds.
template <int kLimbs>
class BigUnsigned {
 public:
  // Splits the value into 32-bit limbs, lowest first. Zero stores no limb at all, so size_ == 0 is
  // the one form of zero that isZero tests for.
  explicit BigUnsigned(std::uint64_t value = 0) {
    while (value != 0 && size_ < kLimbs) {
      limb_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  bool isZero() const { return size_ == 0; }

  int bitLength() const {
    if (size_ == 0) {
      return 0;
    }
    // The top limb is not zero, so its width settles the length: limbs {0, 1} stand for 2^32 and
    // give 32 + 1 = 33.
    return (size_ - 1) * 32 + std::bit_width(limb_[size_ - 1]);
  }

  bool bit(int index) const {
    const int word = index / 32;
    return word < size_ && ((limb_[word] >> (index % 32)) & 1U) != 0;
  }

  // True when any of the bits below `count` is set.
  bool anyBitBelow(int count) const {
    const int words = std::min(count / 32, size_);
    for (int i = 0; i < words; ++i) {
      if (limb_[i] != 0) {
        return true;
      }
    }
    // A count of 35 has checked limb 0 whole and now masks the low 3 bits of limb 1. For a
    // multiple of 32 there is no partial limb to look at.
    if (words < size_ && count % 32 != 0) {
      return (limb_[words] & ((1U << (count % 32)) - 1U)) != 0;
    }
    return false;
  }

  // The bits from `low` upwards (at most 127 of them are asked for).
  Wide bitsFrom(int low) const {
    Wide result = 0;
    for (int i = bitLength() - 1; i >= low; --i) {
      result = (result << 1) | (bit(i) ? 1U : 0U);
    }
    return result;
  }

  // A number that is zero has no limbs, so the loop is skipped and the addend becomes its first
  // limb; nearestBinary builds its digits up from nothing this way. The 64-bit product cannot
  // overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0) {
    std::uint64_t carry = addend;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb_[i]) * factor + carry;
      limb_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0 && size_ < kLimbs) {
      limb_[size_++] = static_cast<std::uint32_t>(carry);
    }
  }

  // Divides in place and returns the remainder.
  std::uint32_t divideSmall(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      // The remainder is below the divisor, so this quotient fits in 32 bits.
      const std::uint64_t current = (remainder << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

  void shiftLeft(int bits) {
    if (size_ == 0 || bits <= 0) {
      return;
    }
    const int words = bits / 32;
    const int rest = bits % 32;
    const int newSize = std::min(size_ + words + 1, kLimbs);
    // Runs from the top down because limb i is made from limbs i - words and i - words - 1, which
    // must still hold their old values. A shift by 35 moves one whole limb and 3 bits.
    for (int i = newSize - 1; i >= 0; --i) {
      const int source = i - words;
      std::uint32_t value = 0;
      if (source >= 0 && source < size_) {
        value = limb_[source] << rest;
      }
      // With rest == 0 no bits cross over from the limb below, and a 32-bit value must not be
      // shifted by 32.
      if (rest != 0 && source - 1 >= 0 && source - 1 < size_) {
        value |= limb_[source - 1] >> (32 - rest);
      }
      limb_[i] = value;
    }
    size_ = newSize;
    trim();
  }

  void shiftRightOne() {
    // Runs from the bottom up, so the limb above still has its lowest bit when it is passed down.
    for (int i = 0; i < size_; ++i) {
      limb_[i] >>= 1;
      if (i + 1 < size_) {
        limb_[i] |= limb_[i + 1] << 31;
      }
    }
    trim();
  }

  // this -= other; other must not be larger.
  void subtract(const BigUnsigned& other) {
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t difference = static_cast<std::int64_t>(limb_[i]) - borrow -
                                (i < other.size_ ? static_cast<std::int64_t>(other.limb_[i]) : 0);
      // A negative difference is brought back into range by adding 2^32: 0 - 1 stores 0xFFFFFFFF
      // and borrows 1 from the next limb.
      borrow = difference < 0 ? 1 : 0;
      limb_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    trim();
  }

  friend int compare(const BigUnsigned& a, const BigUnsigned& b) {
    // Comparing sizes first is valid because trim keeps zero limbs off the top; a longer number is
    // then a larger one.
    if (a.size_ != b.size_) {
      return a.size_ < b.size_ ? -1 : 1;
    }
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) {
        return a.limb_[i] < b.limb_[i] ? -1 : 1;
      }
    }
    return 0;
  }

 private:
  void trim() {
    while (size_ > 0 && limb_[size_ - 1] == 0) {
      --size_;
    }
  }

  std::uint32_t limb_[kLimbs] = {};
  // Limbs in use. Limbs from this index up are not part of the number, and the highest one in use
  // is not zero.
  int size_ = 0;
};

// The largest power of ten that fits in a limb, so one divideSmall yields nine decimal digits.
constexpr std::uint32_t kBillion = 1000000000U;

// Multiplies by the largest power that fits in 32 bits, then once by what is left: 10^20 goes as
// 10^9, 10^9 and 10^2. An exponent of 0 ends in a multiplication by 1. The chunk for 5 is 13
// because 5^13 = 1220703125 fits and 5^14 does not.
template <int kLimbs>
void multiplyByPowerOf(BigUnsigned<kLimbs>& number, std::uint32_t base, int exponent) {
  // base^chunk stays below 2^32 for the bases used here (5 and 10).
  const int chunk = base == 5 ? 13 : 9;
  std::uint32_t chunkPower = 1;
  for (int i = 0; i < chunk; ++i) {
    chunkPower *= base;
  }
  for (; exponent >= chunk; exponent -= chunk) {
    number.multiplyAdd(chunkPower);
  }
  std::uint32_t restPower = 1;
  for (int i = 0; i < exponent; ++i) {
    restPower *= base;
  }
  number.multiplyAdd(restPower);
}

int bitWidth(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(value));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Rounds quotient * 2^exponent (+ a positive amount below one unit of the quotient when
// `sticky`) to `bits` bits.
NearestBinary roundToBits(bool negative, Wide quotient, int exponent, bool sticky, int bits,
                          TieRule ties) {
  NearestBinary result;
  result.negative = negative;
  result.kind = NearestBinary::Kind::finite;
  const int length = bitWidth(quotient);
  // Short values are moved up until their top bit is set, with no rounding. Sticky cannot matter
  // here: nearestBinary passes a short integer with nothing cut off, and its divisions give at
  // least bits + 2 bits.
  if (length <= bits) {
    result.significand = static_cast<std::uint64_t>(quotient << (bits - length));
    result.exponent = exponent - (bits - length);
    return result;
  }
  int shift = length - bits;
  Wide kept = quotient >> shift;
  const Wide rest = quotient - (kept << shift);
  const Wide half = static_cast<Wide>(1) << (shift - 1);
  // Sticky adds less than one unit, so it matters only at exactly half. With 2 bits, 22 (10110)
  // keeps 2 with rest 6 against half 4 and becomes 3; 20 (10100) is a tie, which stays 2 under
  // toEven and becomes 3 with awayFromZero or sticky.
  bool up = rest > half;
  if (rest == half) {
    up = sticky || ties == TieRule::awayFromZero || (kept & 1U) != 0;
  }
  if (up) {
    ++kept;
    // Rounding up all ones gives one bit too many, as 11 + 1 = 100. That is a power of two, so
    // halving it loses nothing and the shift makes up for it.
    if (kept >> bits != 0) {
      kept >>= 1;
      ++shift;
    }
  }
  result.significand = static_cast<std::uint64_t>(kept);
  result.exponent = exponent + shift;
  return result;
}

}  // namespace

DecimalExpansion exactDecimalExpansion(bool negative, std::uint64_t significand, int binaryExponent,
                                       int significantDigits) {
  DecimalExpansion result;
  result.negative = negative;
  if (significand == 0) {
    return result;
  }
  const int wanted = std::clamp(significantDigits, 1, DecimalExpansion::kMaxDigits);
  // Making the significand odd keeps the integer short: 4 * 2^-3 becomes 1 * 2^-1 and needs one
  // decimal instead of three.
  const int trailingZeros = std::countr_zero(significand);
  significand >>= trailingZeros;
  int exponent = binaryExponent;
  exponent = std::clamp(exponent, -kMaxBinaryExponent, kMaxBinaryExponent) + trailingZeros;

  // significand * 2^exponent = integer * 10^-fractionDigits.
  constexpr int kLimbs = 84;  // 64 bits times 5^1100 (2554 bits)
  BigUnsigned<kLimbs> integer(significand);
  int fractionDigits = 0;
  if (exponent >= 0) {
    integer.shiftLeft(exponent);
  } else {
    // Uses 2^-n = 5^n / 10^n. For 1 * 2^-4 the integer becomes 625 with 4 fraction digits.
    multiplyByPowerOf(integer, 5, -exponent);
    fractionDigits = -exponent;
  }

  // Nine-digit groups, least significant first.
  std::uint32_t groups[kLimbs * 32 / 29 + 2];
  int groupCount = 0;
  while (!integer.isZero()) {
    groups[groupCount++] = integer.divideSmall(kBillion);
  }
  // The last group taken is not zero, and it is written without leading zeros, so digits[0] is
  // never '0'.
  char top[10];
  int topLength = 0;
  for (std::uint32_t value = groups[groupCount - 1]; value != 0; value /= 10) {
    top[topLength++] = static_cast<char>('0' + value % 10);
  }
  const int totalDigits = topLength + (groupCount - 1) * 9;
  // For 0.0625 the integer 625 has 3 digits, 4 of them due after the point, so the position is -1:
  // 0.625 * 10^-1.
  result.pointPosition = totalDigits - fractionDigits;

  // The leading digits, cut after `wanted`.
  int count = 0;
  for (int i = topLength - 1; i >= 0 && count < wanted; --i) {
    result.digits[count++] = top[i];
  }
  for (int group = groupCount - 2; group >= 0 && count < wanted; --group) {
    // Lower groups must give all nine digits, leading zeros included: a group of 42 stands for
    // 000000042.
    std::uint32_t divisor = kBillion / 10;
    for (int i = 0; i < 9 && count < wanted; ++i) {
      result.digits[count++] = static_cast<char>('0' + groups[group] / divisor % 10);
      divisor /= 10;
    }
  }
  while (count > 0 && result.digits[count - 1] == '0') {
    --count;
  }
  result.count = count;
  return result;
}

// Reads the text into an integer and a power of ten, settles the extreme magnitudes, then
// multiplies or divides exactly. Either way roundToBits gets a few bits more than it needs, plus a
// flag for anything left below them, so rounding happens once.
NearestBinary nearestBinary(std::string_view text, int significandBits, TieRule ties) {
  NearestBinary zero;
  // The check guarantees a digit after the optional sign, and digits after an exponent letter, so
  // the unguarded text[at] reads below stay inside the text.
  if (!isDecimalRealText(text)) {
    return zero;
  }
  const int bits = std::clamp(significandBits, 1, 64);
  std::size_t at = 0;
  const bool negative = text[at] == '-';
  zero.negative = negative;
  if (text[at] == '+' || text[at] == '-') {
    ++at;
  }

  // The value is digits * 10^decimalExponent; digits beyond the exact count are folded
  // into one final 1 when any of them is not 0.
  constexpr int kLimbs = 32;  // up to 10^241 shifted by 70 bits
  constexpr long long kExponentLimit = 10000000;
  BigUnsigned<kLimbs> digits;
  int digitCount = 0;
  bool droppedNonZero = false;
  long long decimalExponent = 0;
  bool inFraction = false;
  for (; at < text.size() && (isDigit(text[at]) || text[at] == '.'); ++at) {
    if (text[at] == '.') {
      inFraction = true;
      continue;
    }
    const int digit = text[at] - '0';
    // Leading zeros do not use up the exact digits but still move the point: "0.05" ends as digits
    // 5, digitCount 1 and decimalExponent -2.
    if (digitCount == 0 && digit == 0) {
      decimalExponent -= inFraction ? 1 : 0;
    } else if (digitCount < NearestBinary::kMaxExactDigits) {
      digits.multiplyAdd(10, static_cast<std::uint32_t>(digit));
      ++digitCount;
      decimalExponent -= inFraction ? 1 : 0;
    } else {
      droppedNonZero = droppedNonZero || digit != 0;
      // A dropped digit before the point still makes the number ten times larger; one after the
      // point changes nothing.
      decimalExponent += inFraction ? 0 : 1;
    }
  }
  if (at < text.size()) {  // the exponent
    ++at;
    const bool negativeExponent = text[at] == '-';
    if (text[at] == '+' || text[at] == '-') {
      ++at;
    }
    long long exponent = 0;
    for (; at < text.size(); ++at) {
      // The cap keeps a long exponent from overflowing.
      exponent = std::min(exponent * 10 + (text[at] - '0'), kExponentLimit);
    }
    decimalExponent += negativeExponent ? -exponent : exponent;
  }
  // The extra 1 keeps the number above its first 160 digits, so a text just over a tie is not
  // rounded as a tie.
  if (droppedNonZero) {
    digits.multiplyAdd(10, 1);
    ++digitCount;
    --decimalExponent;
  }
  // Must come before the loop below, which would not end for zero: it divides by 10 without
  // remainder every time.
  if (digits.isZero()) {
    return zero;
  }
  while (true) {
    // Works on a copy because divideSmall destroys its number, and the last division, the one with
    // a remainder, must not count. 1500 becomes 15 with the exponent raised by 2; the order stays
    // the same.
    BigUnsigned<kLimbs> reduced = digits;
    if (reduced.divideSmall(10) != 0) {
      break;
    }
    digits = reduced;
    --digitCount;
    ++decimalExponent;
  }

  // digits * 10^decimalExponent lies in [10^(order-1), 10^order).
  const long long order = digitCount + decimalExponent;
  // The two range checks also bound decimalExponent, so the casts to int and the size of the big
  // numbers below hold.
  if (order > NearestBinary::kTooLargeOrder) {
    NearestBinary large;
    large.kind = NearestBinary::Kind::tooLarge;
    large.negative = negative;
    return large;
  }
  if (order <= -NearestBinary::kTinyOrder) {
    return zero;
  }

  if (decimalExponent >= 0) {
    multiplyByPowerOf(digits, 10, static_cast<int>(decimalExponent));
    const int length = digits.bitLength();
    // Keeps bits + 3 leading bits for the rounding; the bits below them count only as sticky.
    const int shift = std::max(length - (bits + 3), 0);
    return roundToBits(negative, digits.bitsFrom(shift), shift, digits.anyBitBelow(shift), bits,
                       ties);
  }

  // digits / 10^-decimalExponent: a quotient of bits + 2 or bits + 3 bits and a remainder.
  BigUnsigned<kLimbs> divisor(1);
  multiplyByPowerOf(divisor, 10, static_cast<int>(-decimalExponent));
  // Chosen so that the quotient gets its length whichever operand is longer. For "0.1" and 4 bits:
  // 6 - 1 + 4 = 9, 512 / 10 = 51 remainder 2, and 51 rounds to 13 with exponent -7, that is
  // 13/128.
  const int scale = bits + 2 - digits.bitLength() + divisor.bitLength();
  if (scale >= 0) {
    digits.shiftLeft(scale);
  } else {
    divisor.shiftLeft(-scale);
  }
  int step = digits.bitLength() - divisor.bitLength();
  Wide quotient = 0;
  if (step >= 0) {
    divisor.shiftLeft(step);
    // Binary long division: the divisor starts level with the top bit of digits and is halved each
    // step, and a subtraction sets the quotient bit. What remains in digits is the remainder,
    // whose being non-zero is the sticky flag.
    for (; step >= 0; --step) {
      if (compare(digits, divisor) >= 0) {
        digits.subtract(divisor);
        quotient |= static_cast<Wide>(1) << step;
      }
      divisor.shiftRightOne();
    }
  }
  return roundToBits(negative, quotient, -scale, !digits.isZero(), bits, ties);
}

int formatFixed(const DecimalExpansion& value, int width, int decimals,
                char (&out)[kNumberTextSize]) {
  constexpr int kLongest = kNumberTextSize - 1;
  decimals = std::clamp(decimals, 0, 60);
  width = std::clamp(width, 0, kLongest);
  const int count = std::clamp(value.count, 0, DecimalExpansion::kMaxDigits);
  const int point = count == 0 ? 0 : value.pointPosition;

  // The digits before the point (at least one) and the decimals, with one spare place in
  // front for the carry of the rounding.
  const int integerDigits = std::max(point, 1);
  const int kept = integerDigits + decimals;
  // The 3 places are the minus sign, the carry digit and the point.
  if (kept + 3 > kLongest) {
    const int stars = std::max(width, 1);
    std::fill(out, out + stars, '*');
    out[stars] = '\0';
    return stars;
  }
  char number[kNumberTextSize];
  number[0] = '0';
  // Digit index of expansion digit k (0-based) in `number`: k - point + integerDigits + 1.
  const auto expansionDigit = [&](int index) {
    // Indexes before the expansion are the zeros after the point of a small number, and those past
    // its end are zeros too. 0.0625 with two decimals reads indexes -2, -1 and 0, giving 0.06.
    return index >= 0 && index < count ? value.digits[index] : '0';
  };
  for (int i = 0; i < kept; ++i) {
    number[i + 1] = expansionDigit(i + point - integerDigits);
  }
  if (expansionDigit(kept + point - integerDigits) >= '5') {
    int i = kept;
    // Stops at the spare '0' in front at the latest. 9.96 with one decimal is held as 099, the
    // next digit 6 rounds it to 100, and the result is 10.0.
    while (number[i] == '9') {
      number[i--] = '0';
    }
    ++number[i];
  }
  const int first = number[0] == '0' ? 1 : 0;
  const int integerEnd = integerDigits + 1;

  char text[kNumberTextSize];
  int length = 0;
  if (value.negative && count > 0) {
    text[length++] = '-';
  }
  for (int i = first; i < integerEnd; ++i) {
    text[length++] = number[i];
  }
  if (decimals > 0) {
    text[length++] = '.';
    for (int i = integerEnd; i <= kept; ++i) {
      text[length++] = number[i];
    }
  }
  const int padding = std::max(width - length, 0);
  std::fill(out, out + padding, ' ');
  std::copy(text, text + length, out + padding);
  out[padding + length] = '\0';
  return padding + length;
}

namespace {

// Powers of 5 and 10 within 64 bits, by exponent.
template <std::uint64_t kBase, int kCount>
constexpr auto powersOf() {
  std::array<std::uint64_t, kCount> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= kBase;
  }
  return powers;
}
constexpr auto kPowersOfFive = powersOf<5, kMostDirectDecimals + 1>();
constexpr auto kPowersOfTen = powersOf<10, 20>();  // 10^19 too: the digits of 64 bits

// `magnitude`'s digits with `decimals` of them after a point (at least one digit before
// it), a minus in front when `negative`, padded on the left with blanks to `width`.
int writeDigits(bool negative, std::uint64_t magnitude, int width, int decimals,
                char (&out)[kNumberTextSize]) {
  // bit_width * log10(2) from below gives the count of digits or one less.
  const int estimate = std::bit_width(magnitude) * 1233 >> 12;
  const int digitCount =
      std::max(estimate + (magnitude >= kPowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0),
               decimals + 1);
  const int length = (negative ? 1 : 0) + digitCount + (decimals > 0 ? 1 : 0);
  const int padding = std::max(std::min(width, kNumberTextSize - 1) - length, 0);
  std::fill_n(out, padding, ' ');
  char* next = out + padding + length;
  *next = '\0';
  // In 32 bits where the value fits, as every weight does: quicker divisions.
  const auto writeBackwards = [&next, decimals](auto rest) {
    for (int i = 0; i < decimals; ++i) {
      *--next = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    if (decimals > 0) {
      *--next = '.';
    }
    do {
      *--next = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
  };
  if (magnitude >> 32 == 0) {
    writeBackwards(static_cast<std::uint32_t>(magnitude));
  } else {
    writeBackwards(magnitude);
  }
  if (negative) {
    *--next = '-';
  }
  return padding + length;
}

// q = round-half-away(scaled * 2^shift) into `rounded`; false where its whole part is not
// below `limit`. Below 2^-(width of Unsigned) the product is below a half: q is 0.
template <typename Unsigned>
bool roundScaled(Unsigned scaled, int shift, std::uint64_t limit, std::uint64_t& rounded) {
  constexpr int kBits = static_cast<int>(sizeof(Unsigned)) * 8;
  rounded = 0;
  if (shift >= 0) {
    if (shift >= 64 ? scaled != 0 : scaled > ((limit - 1) >> shift)) {
      return false;
    }
    rounded = static_cast<std::uint64_t>(scaled) << shift;
  } else if (shift > -kBits) {
    const Unsigned whole = scaled >> -shift;
    if (whole >= limit) {
      return false;
    }
    const Unsigned half = Unsigned{1} << (-shift - 1);
    rounded = static_cast<std::uint64_t>(whole) + (scaled - (whole << -shift) >= half ? 1 : 0);
  }
  return true;
}

}  // namespace

// Why the text is the same: let q = round-half-away(|v| * 10^decimals) and h = (q - 1/2) /
// 10^decimals the half-point below it. Rounding the cut expansion c(v) gives q exactly when
// h <= c(v) <= v, and c(v) <= v always holds. h has the digits of 10q - 5, one more than q;
// with floor(|v| * 10^decimals) < 10^(digits - 1), q <= 10^(digits - 1) and h has at most
// `digits` of them. The cut is exact on such a number and never decreases, so v >= h gives
// c(v) >= c(h) = h. (For q = 0 there is nothing to check.)
int formatFixedDirect(const BinaryParts& value, int significantDigits, int width, int decimals,
                      char (&out)[kNumberTextSize]) {
  decimals = std::max(decimals, 0);
  const int digits = std::clamp(significantDigits, 1, DecimalExpansion::kMaxDigits);
  if (decimals > kMostDirectDecimals || digits > kMostDirectDigits) {
    return 0;
  }
  const int shift = std::clamp(value.exponent, -kMaxBinaryExponent, kMaxBinaryExponent) + decimals;
  const std::uint64_t limit = kPowersOfTen[digits - 1];
  std::uint64_t rounded = 0;
  // |value| * 10^decimals = scaled * 2^shift. A weight's scaled fits in 64 bits (a
  // significand below 2^40 times 5^decimals below 2^24), where the page multiplies and
  // shifts without help; scaled * 2^shift below 2^-64 is left to the 128 bits.
  const bool narrow = value.significand >> 40 == 0 && decimals <= 10 && shift > -64;
  const bool fits = narrow ? roundScaled(value.significand * kPowersOfFive[decimals], shift, limit, rounded)
                           : roundScaled(Wide{value.significand} * kPowersOfFive[decimals], shift, limit, rounded);
  if (!fits) {
    return 0;
  }
  return writeDigits(value.negative && value.significand != 0, rounded, width, decimals, out);
}

int formatInteger(long long value, int width, char (&out)[kNumberTextSize]) {
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  return writeDigits(value < 0, magnitude, width, 0, out);
}

bool isDecimalRealText(std::string_view text) {
  std::size_t at = 0;
  // Moves `at` past a run of digits and fails on an empty run, which is why "5.", ".5" and "1E"
  // are refused.
  const auto digitsFollow = [&] {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) {
      ++at;
    }
    return at > start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  if (!digitsFollow()) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digitsFollow()) {
      return false;
    }
  }
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    if (!digitsFollow()) {
      return false;
    }
  }
  // Leftover characters, a trailing blank included, make the text invalid.
  return at == text.size();
}

bool parseIntegerText(std::string_view text, std::int32_t& out) {
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  if (at == text.size()) {
    return false;
  }
  std::uint32_t magnitude = 0;
  if (text[at] == '$') {
    ++at;
    if (at == text.size()) {
      return false;
    }
    // Leading zeros are free: the value decides, and it must fit in 32 bits.
    for (; at < text.size(); ++at) {
      const int digit = hexValue(text[at]);
      // Above 0x0FFFFFFF another digit would push set bits out of the 32.
      if (digit < 0 || magnitude > 0x0FFFFFFFU) {
        return false;
      }
      magnitude = (magnitude << 4) | static_cast<std::uint32_t>(digit);
    }
    // The pattern is taken as it is, then the sign applied in 32 bits.
    const std::uint32_t pattern = negative ? 0U - magnitude : magnitude;
    out = static_cast<std::int32_t>(pattern);  // modulo 2^32 since C++20
    return true;
  }
  const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
  for (; at < text.size(); ++at) {
    if (!isDigit(text[at])) {
      return false;
    }
    const auto digit = static_cast<std::uint32_t>(text[at] - '0');
    // Tests magnitude * 10 + digit against the limit without computing it, since it could wrap. At
    // 214748364 a further 8 is refused for a positive number (2147483639 / 10 = 214748363) and
    // accepted for a negative one.
    if (magnitude > (limit - digit) / 10) {
      return false;
    }
    magnitude = magnitude * 10 + digit;
  }
  out = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  return true;
}
