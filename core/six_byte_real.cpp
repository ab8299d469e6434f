// SixByteReal: every result is formed exactly (or as its exact floor) in 128-bit integers
// and rounded once to 40 significant bits, halfway away from zero.
#include "core/six_byte_real.h"

#include <bit>
#include <cmath>
#include <cstring>


namespace {

// 128-bit integers are a compiler extension (GCC, Clang); __extension__ says so.
__extension__ typedef unsigned __int128 Wide;

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr int kSignificandBits = 40;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
// value = significand * 2^(e - kExponentOffset) for the stored exponent byte e.
constexpr int kExponentOffset = kBias + kFractionBits;

SixByteReal::RangeHandler rangeHandler = nullptr;

void reportRange(int errorNumber) {
  if (rangeHandler != nullptr) {
    rangeHandler(errorNumber);
  }
}

int bitWidth(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(value));
}

// The parts of a value: magnitude significand * 2^exponent, significand 0 for zero.
struct Parts {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

}  // namespace

// Word access for the operations below.
struct SixByteRealParts {
  static std::uint64_t word(SixByteReal value) { return value.word(); }
  static SixByteReal fromWord(std::uint64_t word) { return SixByteReal::fromWord(word); }
};

namespace {

Parts unpack(SixByteReal value) {
  const std::uint64_t word = SixByteRealParts::word(value);
  Parts parts;
  const int exponentByte = static_cast<int>(word & 0xFF);
  if (exponentByte == 0) {
    return parts;
  }
  const std::uint64_t signAndFraction = word >> 8;
  parts.negative = (signAndFraction & kHiddenBit) != 0;
  parts.significand = kHiddenBit | (signAndFraction & kFractionMask);
  parts.exponent = exponentByte - kExponentOffset;
  return parts;
}

// The operations below work on the 48-bit word of a value (byte 0 lowest) and make it a
// SixByteReal once, at the end.
using Word = std::uint64_t;

// significand with its top bit at bit 39, exponentByte 1..255.
Word pack(bool negative, std::uint64_t significand, int exponentByte) {
  const std::uint64_t signAndFraction = (significand & kFractionMask) | (negative ? kHiddenBit : 0);
  return signAndFraction << 8 | static_cast<std::uint64_t>(exponentByte);
}

Word largest(bool negative) { return pack(negative, kHiddenBit | kFractionMask, 255); }

SixByteReal fromWord(Word word) { return SixByteRealParts::fromWord(word); }

// The value nearest to (magnitude + r) * 2^exponent for some 0 <= r < 1: for rounding
// halfway away from zero the exact floor decides as well as the exact value, since the
// halfway points of the kept bits are whole numbers.
Word roundFloor(bool negative, Wide magnitude, int exponent) {
  if (magnitude == 0) {
    return 0;
  }
  const int length = bitWidth(magnitude);
  std::uint64_t kept = 0;
  if (length > kSignificandBits) {
    int shift = length - kSignificandBits;
    Wide rounded = (magnitude >> shift) + ((magnitude >> (shift - 1)) & 1U);
    if (rounded >> kSignificandBits != 0) {
      rounded >>= 1;
      ++shift;
    }
    kept = static_cast<std::uint64_t>(rounded);
    exponent += shift;
  } else {
    kept = static_cast<std::uint64_t>(magnitude) << (kSignificandBits - length);
    exponent -= kSignificandBits - length;
  }
  const int exponentByte = exponent + kExponentOffset;
  if (exponentByte < 1) {
    return 0;
  }
  if (exponentByte > 255) {
    reportRange(205);
    return largest(negative);
  }
  return pack(negative, kept, exponentByte);
}

// a + b, or a - b when `subtract`.
Word addParts(Parts a, Parts b, bool subtract) {
  b.negative = b.negative != subtract;
  if (a.significand == 0) {
    return b.significand == 0 ? 0 : pack(b.negative, b.significand, b.exponent + kExponentOffset);
  }
  if (b.significand == 0) {
    return pack(a.negative, a.significand, a.exponent + kExponentOffset);
  }
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    const Parts larger = b;
    b = a;
    a = larger;
  }
  // The larger magnitude moved up by 80 bits leaves room to align the smaller one
  // exactly. Further apart (42 bits are enough) the smaller one is below half of the
  // larger one's last place, even of the finer place just below a power of two: the
  // larger operand itself is then the nearest value.
  constexpr int kRoom = 80;
  const int distance = a.exponent - b.exponent;
  if (distance > kRoom) {
    return pack(a.negative, a.significand, a.exponent + kExponentOffset);
  }
  const Wide larger = static_cast<Wide>(a.significand) << kRoom;
  const Wide smaller = static_cast<Wide>(b.significand) << (kRoom - distance);
  const Wide magnitude = a.negative == b.negative ? larger + smaller : larger - smaller;
  return roundFloor(a.negative, magnitude, a.exponent - kRoom);
}

// value = fraction * 2^exponent with fraction in [0.5, 1); its top 64 bits as a whole
// number are exact (the whole fraction of a double, of an x87 long double) and the exact
// floor wherever long double is wider. A double never touches long double arithmetic.
template <typename Floating>
SixByteReal fromFloating(Floating value) {
  if (!std::isfinite(value)) {
    reportRange(205);
    return fromWord(largest(std::signbit(value)));
  }
  if (value == 0) {
    return SixByteReal();
  }
  int exponent = 0;
  const Floating fraction = std::frexp(std::fabs(value), &exponent);
  const auto top = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return fromWord(roundFloor(std::signbit(value), top, exponent - 64));
}

}  // namespace

SixByteReal::SixByteReal(long double value) : SixByteReal(fromFloating(value)) {}

SixByteReal::SixByteReal(double value) : SixByteReal(fromFloating(value)) {}

SixByteReal SixByteReal::nearest(bool negative, std::uint64_t significand, int exponent) {
  return fromWord(roundFloor(negative, significand, exponent));
}

SixByteReal::SixByteReal(int value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0U - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
               : static_cast<std::uint64_t>(value);
  *this = fromWord(roundFloor(negative, magnitude, 0));
}

SixByteReal SixByteReal::fromBytes(const Bytes& bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    word = (word << 8) | bytes[i];
  }
  return fromWord(word);
}

SixByteReal::Bytes SixByteReal::bytes() const {
  const std::uint64_t all = word();
  Bytes result;
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = static_cast<std::uint8_t>(all >> (8 * i));
  }
  return result;
}

std::uint64_t SixByteReal::significand() const {
  return isZero() ? 0 : kHiddenBit | ((word() >> 8) & kFractionMask);
}

int SixByteReal::binaryExponent() const {
  return isZero() ? 0 : static_cast<int>(word() & 0xFF) - kExponentOffset;
}

SixByteReal::operator long double() const {
  const long double magnitude =
      std::ldexp(static_cast<long double>(significand()), binaryExponent());
  return isNegative() ? -magnitude : magnitude;
}

SixByteReal::operator double() const {
  const double magnitude = std::ldexp(static_cast<double>(significand()), binaryExponent());
  return isNegative() ? -magnitude : magnitude;
}

SixByteReal SixByteReal::generalSum(SixByteReal a, SixByteReal b, bool subtract) {
  return fromWord(addParts(unpack(a), unpack(b), subtract));
}

SixByteReal SixByteReal::generalProduct(SixByteReal a, SixByteReal b) {
  const Parts x = unpack(a);
  const Parts y = unpack(b);
  const Wide product = static_cast<Wide>(x.significand) * y.significand;
  return fromWord(roundFloor(x.negative != y.negative, product, x.exponent + y.exponent));
}

SixByteReal operator/(SixByteReal a, SixByteReal b) {
  const Parts x = unpack(a);
  const Parts y = unpack(b);
  if (y.significand == 0) {
    reportRange(200);
    return x.significand == 0 ? SixByteReal() : fromWord(largest(x.negative));
  }
  // 40 bits moved up by 86 stay below 2^127; the quotient has 86 or 87 bits, its floor
  // is exact.
  constexpr int kScale = 86;
  const Wide quotient = (static_cast<Wide>(x.significand) << kScale) / y.significand;
  return fromWord(roundFloor(x.negative != y.negative, quotient, x.exponent - y.exponent - kScale));
}

SixByteReal SixByteReal::operator-() const {
  if (isZero()) {
    return SixByteReal();
  }
  return fromWord(word() ^ (kHiddenBit << 8));
}


bool SixByteReal::fromDecimalText(std::string_view text, SixByteReal& out) {
  const NearestBinary nearest = nearestBinary(text, kSignificandBits, TieRule::awayFromZero);
  if (nearest.kind == NearestBinary::Kind::tooLarge) {
    return false;
  }
  if (nearest.kind == NearestBinary::Kind::zero) {
    out = SixByteReal();
    return true;
  }
  const int exponentByte = nearest.exponent + kExponentOffset;
  if (exponentByte > 255) {
    return false;
  }
  out = exponentByte < 1 ? SixByteReal()
                         : fromWord(pack(nearest.negative, nearest.significand, exponentByte));
  return true;
}

namespace {

// The twelve digits of significand * 2^exponent (40 bits, the top one set) as the whole
// number floor(value * 10^m) in 128 bits, where 10^m is at most 5^27 * 2^m: the values from
// about 10^-15 to 10^12, every weight and activation of a Run, without the general
// big-integer computation. False outside; the digits are the same.
bool twelveDigitsIn128Bits(bool negative, std::uint64_t significand, int exponent,
                           DecimalExpansion& out) {
  __extension__ using Wide = unsigned __int128;
  constexpr std::uint64_t kTwelveDigits = 1000000000000ULL;
  // value < 2^(exponent + 40) < 10^point, the log10 of 2 taken from above.
  int point = ((exponent + 40) * 78913 + (1 << 18) - 1) >> 18;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int m = 12 - point;
    if (m < 0 || m > 27) return false;
    std::uint64_t five = 1;
    for (int i = 0; i < m; ++i) five *= 5;
    const Wide scaled = Wide{significand} * five;  // below 2^40 * 5^27 < 2^103
    const int shift = m + exponent;
    if (shift >= 0 && shift > 24) return false;
    const Wide whole = shift >= 0 ? scaled << shift : shift > -128 ? scaled >> -shift : 0;
    if (whole >= kTwelveDigits) {  // point was too low by one
      ++point;
      continue;
    }
    if (whole < kTwelveDigits / 10) {  // point was too high by one
      --point;
      continue;
    }
    auto digits = static_cast<std::uint64_t>(whole);
    out = DecimalExpansion();
    out.negative = negative;
    out.pointPosition = point;
    int count = 12;
    while (digits % 10 == 0) {
      digits /= 10;
      --count;
    }
    out.count = count;
    for (int i = count - 1; i >= 0; --i) {
      out.digits[i] = static_cast<char>('0' + digits % 10);
      digits /= 10;
    }
    return true;
  }
  return false;
}

}  // namespace

DecimalExpansion SixByteReal::decimalExpansion() const {
  DecimalExpansion expansion;
  if (!isZero() &&
      twelveDigitsIn128Bits(isNegative(), significand(), binaryExponent(), expansion)) {
    return expansion;
  }
  return exactDecimalExpansion(isNegative(), significand(), binaryExponent(), kExpansionDigits);
}

void SixByteReal::setRangeHandler(RangeHandler handler) { rangeHandler = handler; }

double SixByteReal::halfwayProduct(double a, double b) {
  std::uint64_t word;
  if (tryProduct(bits48OfCarried(a), bits48OfCarried(b), word)) return carried(word);
  return std::numeric_limits<double>::quiet_NaN();
}

// A sum the double formed exactly is already the halfway case itself: it goes away from
// zero. Only a sum the double had to round needs the integer sum.
double SixByteReal::halfwaySum(double a, double b, double rounded) {
  const double back = rounded - a;
  const double error = (a - (rounded - back)) + (b - back);
  if (error == 0) return six_byte_carried::roundedTo40(six_byte_carried::bitsOf(rounded));
  std::uint64_t word;
  if (trySum(bits48OfCarried(a), bits48OfCarried(b), 0, word)) return carried(word);
  return std::numeric_limits<double>::quiet_NaN();
}

