// SixByteReal: the byte layout, conversions, and every operation checked against the
// exact result. The reference below does not round: it measures the exact distance from
// the exact value to the result and to the result's two neighbours, so "nearest, halfway
// away from zero" is checked as a property, not recomputed the way the type does it.
#include "core/six_byte_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A non-negative whole number in 32-bit limbs, least significant first.
class Big {
 public:
  Big() = default;
  explicit Big(std::uint64_t value) {
    for (; value != 0; value >>= 32) {
      limbs_.push_back(static_cast<std::uint32_t>(value));
    }
  }
  bool isZero() const { return limbs_.empty(); }

  Big shifted(int bits) const {
    if (isZero()) {
      return *this;
    }
    Big result;
    result.limbs_.assign(limbs_.size() + static_cast<std::size_t>(bits / 32) + 1, 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t part = static_cast<std::uint64_t>(limbs_[i]) << (bits % 32);
      result.limbs_[i + static_cast<std::size_t>(bits / 32)] |= static_cast<std::uint32_t>(part);
      result.limbs_[i + static_cast<std::size_t>(bits / 32) + 1] |=
          static_cast<std::uint32_t>(part >> 32);
    }
    result.trim();
    return result;
  }

  friend Big operator+(const Big& a, const Big& b) {
    Big result;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry != 0; ++i) {
      const std::uint64_t sum = carry + a.limb(i) + b.limb(i);
      result.limbs_.push_back(static_cast<std::uint32_t>(sum));
      carry = sum >> 32;
    }
    result.trim();
    return result;
  }

  // a - b for a >= b.
  friend Big operator-(const Big& a, const Big& b) {
    Big result;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::int64_t difference = static_cast<std::int64_t>(a.limb(i)) - b.limb(i) - borrow;
      borrow = difference < 0 ? 1 : 0;
      result.limbs_.push_back(static_cast<std::uint32_t>(difference + (borrow << 32)));
    }
    result.trim();
    return result;
  }

  friend Big operator*(const Big& a, const Big& b) {
    Big result;
    result.limbs_.assign(a.limbs_.size() + b.limbs_.size() + 1, 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size() || carry != 0; ++j) {
        const std::uint64_t current =
            result.limbs_[i + j] + static_cast<std::uint64_t>(a.limbs_[i]) * b.limb(j) + carry;
        result.limbs_[i + j] = static_cast<std::uint32_t>(current);
        carry = current >> 32;
      }
    }
    result.trim();
    return result;
  }

  friend int compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) {
        return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
      }
    }
    return 0;
  }

 private:
  std::uint64_t limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  std::vector<std::uint32_t> limbs_;
};

// A signed whole number times a power of two.
struct Scaled {
  bool negative = false;
  Big magnitude;
  int exponent = 0;
};

Big powerOf(std::uint64_t base, int exponent) {
  Big result(1);
  for (int i = 0; i < exponent; ++i) {
    result = result * Big(base);
  }
  return result;
}

Scaled scaled(bool negative, std::uint64_t magnitude, int exponent) {
  return {negative, Big(magnitude), exponent};
}

Scaled exactly(SixByteReal value) {
  return scaled(value.isNegative(), value.significand(), value.binaryExponent());
}

// The magnitudes of a and b brought to one exponent.
void align(const Scaled& a, const Scaled& b, Big& x, Big& y) {
  const int low = std::min(a.exponent, b.exponent);
  x = a.magnitude.shifted(a.exponent - low);
  y = b.magnitude.shifted(b.exponent - low);
}

Scaled add(const Scaled& a, const Scaled& b) {
  Big x;
  Big y;
  align(a, b, x, y);
  const int low = std::min(a.exponent, b.exponent);
  if (a.negative == b.negative) {
    return {a.negative, x + y, low};
  }
  if (compare(x, y) >= 0) {
    return {a.negative, x - y, low};
  }
  return {b.negative, y - x, low};
}

Scaled negate(Scaled a) {
  a.negative = !a.negative;
  return a;
}

Scaled multiply(const Scaled& a, const Scaled& b) {
  return {a.negative != b.negative, a.magnitude * b.magnitude, a.exponent + b.exponent};
}

int compareMagnitudes(const Scaled& a, const Scaled& b) {
  Big x;
  Big y;
  align(a, b, x, y);
  return compare(x, y);
}

// The exact value numerator / denominator (denominator > 0). Checks that `result` is
// the nearest SixByteReal, halfway away from zero, for a value inside the normal range:
// |numerator - c * denominator| is smallest for c = result among result and its two
// neighbours, and a tie with the neighbour of larger magnitude would have gone to it.
::testing::AssertionResult isNearest(const Scaled& numerator, const Scaled& denominator,
                                     SixByteReal result) {
  if (numerator.magnitude.isZero()) {
    return result.isZero() ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << "zero expected";
  }
  if (result.isZero() || result.isNegative() != numerator.negative) {
    return ::testing::AssertionFailure() << "zero or wrong sign";
  }
  const std::uint64_t m = result.significand();
  const int e = result.binaryExponent();
  const bool negative = result.isNegative();
  const Scaled up = m + 1 == (std::uint64_t{1} << 40)
                        ? scaled(negative, std::uint64_t{1} << 39, e + 1)
                        : scaled(negative, m + 1, e);
  const Scaled down = m == (std::uint64_t{1} << 39) ? scaled(negative, (m << 1) - 1, e - 1)
                                                    : scaled(negative, m - 1, e);
  const auto distance = [&](const Scaled& candidate) {
    Scaled d = add(numerator, negate(multiply(candidate, denominator)));
    d.negative = false;
    return d;
  };
  const Scaled here = distance(exactly(result));
  const int againstUp = compareMagnitudes(here, distance(up));
  const int againstDown = compareMagnitudes(here, distance(down));
  if (againstUp >= 0) {
    return ::testing::AssertionFailure() << "the next larger magnitude is as near or nearer";
  }
  if (againstDown > 0) {
    return ::testing::AssertionFailure() << "the next smaller magnitude is nearer";
  }
  return ::testing::AssertionSuccess();
}

const Scaled kOne = scaled(false, 1, 0);

std::string hex(const SixByteReal::Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) {
      text += ' ';
    }
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string hex(SixByteReal value) { return hex(value.bytes()); }

SixByteReal fromParts(bool negative, std::uint64_t significand, int exponentByte) {
  SixByteReal::Bytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(exponentByte);
  for (int i = 0; i < 5; ++i) {
    bytes[static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(significand >> (8 * i));
  }
  bytes[5] = static_cast<std::uint8_t>((bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return SixByteReal::fromBytes(bytes);
}

SixByteReal parse(const std::string& text) {
  SixByteReal value;
  EXPECT_TRUE(SixByteReal::fromDecimalText(text, value)) << text;
  return value;
}

const SixByteReal kLargest = fromParts(false, 0x7FFFFFFFFF, 255);
const SixByteReal kSmallest = fromParts(false, 0, 1);

// Records what the range handler was told.
struct RangeErrors {
  static inline std::vector<int> seen;
  static void record(int errorNumber) { seen.push_back(errorNumber); }
};

class SixByteRealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RangeErrors::seen.clear();
    SixByteReal::setRangeHandler(&RangeErrors::record);
  }
  void TearDown() override { SixByteReal::setRangeHandler(nullptr); }
};

// Random operands: a 40-bit significand and an exponent byte in [low, high].
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}
  SixByteReal next(int low, int high) {
    const std::uint64_t fraction = random_() & 0x7FFFFFFFFF;
    const int exponentByte =
        low + static_cast<int>(random_() % static_cast<unsigned>(high - low + 1));
    return fromParts((random_() & 1) != 0, fraction, exponentByte);
  }
  // A value near `base`: its exponent up to `spread` below, or its bits slightly changed.
  SixByteReal near(SixByteReal base, int spread) {
    const SixByteReal::Bytes bytes = base.bytes();
    const int exponentByte =
        std::max(1, bytes[0] - static_cast<int>(random_() % static_cast<unsigned>(spread + 1)));
    std::uint64_t fraction = base.significand() & 0x7FFFFFFFFF;
    fraction ^= random_() & ((std::uint64_t{1} << (random_() % 40)) - 1);
    return fromParts((random_() & 1) != 0, fraction, exponentByte);
  }
  std::uint64_t bits() { return random_(); }

 private:
  std::mt19937_64 random_;
};

TEST(SixByteRealLayout, BytesOfTheExamplesAndDefaults) {
  const struct {
    const char* text;
    double value;
    const char* bytes;
  } cases[] = {
      {"1.0", 1.0, "81 00 00 00 00 00"},   {"0.9", 0.9, "80 66 66 66 66 66"},
      {"0.1", 0.1, "7D CD CC CC CC 4C"},   {"1048576.0", 1048576.0, "95 00 00 00 00 00"},
      {"-1.0", -1.0, "81 00 00 00 00 80"}, {"0.5", 0.5, "80 00 00 00 00 00"},
      {"0", 0.0, "00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(parse(c.text)), c.bytes) << c.text;
    EXPECT_EQ(hex(SixByteReal(c.value)), c.bytes) << c.text;
  }
  EXPECT_EQ(sizeof(SixByteReal), 6U);
  // 0.1 is held as 0.1000000000000227373675443232059478759765625 exactly.
  EXPECT_EQ(static_cast<long double>(parse("0.1")), 0x1.999999999Ap-4L);
}

TEST(SixByteRealLayout, ExponentZeroIsZeroWhateverTheOtherBytes) {
  const SixByteReal garbage = SixByteReal::fromBytes({0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
  EXPECT_TRUE(garbage.isZero());
  EXPECT_FALSE(garbage.isNegative());
  EXPECT_EQ(static_cast<long double>(garbage), 0.0L);
  EXPECT_EQ(garbage, SixByteReal());
  EXPECT_EQ(hex(garbage + SixByteReal(1)), "81 00 00 00 00 00");
  EXPECT_EQ(hex(garbage * SixByteReal(3)), "00 00 00 00 00 00");
}

TEST(SixByteRealConversion, ToWiderTypesAndBackIsExact) {
  Operands operands(1);
  for (int i = 0; i < 5000; ++i) {
    const SixByteReal value = operands.next(1, 255);
    const long double wide = static_cast<long double>(value);
    EXPECT_EQ(hex(SixByteReal(wide)), hex(value));
    EXPECT_EQ(static_cast<long double>(static_cast<double>(value)), wide);
    EXPECT_EQ(std::ldexp(static_cast<long double>(value.significand()), value.binaryExponent()),
              std::fabs(wide));
  }
}

TEST(SixByteRealConversion, IntegersAreExact) {
  for (const int value : {0, 1, -1, 7, 32767, -32768, 1048575, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(static_cast<long double>(SixByteReal(value)), static_cast<long double>(value));
  }
}

TEST(SixByteRealConversion, FromLongDoubleIsNearest) {
  std::mt19937_64 random(2);
  for (int i = 0; i < 5000; ++i) {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    if (i % 4 == 0) {  // exactly halfway between two 40-bit values
      significand = (significand & ~((std::uint64_t{1} << 24) - 1)) | (std::uint64_t{1} << 23);
    }
    const int exponent = static_cast<int>(random() % 200) - 160;
    const bool negative = (random() & 1) != 0;
    const long double magnitude = std::ldexp(static_cast<long double>(significand), exponent);
    const SixByteReal value(negative ? -magnitude : magnitude);
    ASSERT_TRUE(isNearest(scaled(negative, significand, exponent), kOne, value))
        << significand << " * 2^" << exponent;
  }
}

TEST_F(SixByteRealTest, FromLongDoubleAtTheEndsOfTheRange) {
  // 2^127 - 2^86 lies halfway between the largest value and 2^127: it rounds out of range.
  const long double halfwayToOverflow =
      std::ldexp(static_cast<long double>((std::uint64_t{1} << 41) - 1), 86);
  EXPECT_EQ(
      hex(SixByteReal(std::ldexp(static_cast<long double>((std::uint64_t{1} << 42) - 3), 85))),
      hex(kLargest));
  EXPECT_TRUE(RangeErrors::seen.empty());
  EXPECT_EQ(hex(SixByteReal(halfwayToOverflow)), hex(kLargest));
  EXPECT_EQ(hex(SixByteReal(-1e39L)), hex(-kLargest));
  EXPECT_EQ(hex(SixByteReal(-INFINITY)), hex(-kLargest));
  EXPECT_EQ(hex(SixByteReal(static_cast<long double>(NAN))), hex(kLargest));
  EXPECT_EQ(RangeErrors::seen, (std::vector<int>{205, 205, 205, 205}));
  // Below 2^-128 the value is 0, unless it rounds up to 2^-128.
  EXPECT_TRUE(SixByteReal(std::ldexp(1.0L, -129)).isZero());
  EXPECT_TRUE(SixByteReal(std::ldexp(0.75L, -128)).isZero());
  EXPECT_EQ(hex(SixByteReal(std::ldexp(1.0L - std::ldexp(1.0L, -41), -128))), hex(kSmallest));
  EXPECT_EQ(hex(SixByteReal(-std::ldexp(1.0L - std::ldexp(1.0L, -41), -128))), hex(-kSmallest));
  EXPECT_EQ(RangeErrors::seen.size(), 4U);
}

enum class Operation { add, subtract, multiply, divide };

SixByteReal apply(Operation operation, SixByteReal a, SixByteReal b) {
  switch (operation) {
    case Operation::add:
      return a + b;
    case Operation::subtract:
      return a - b;
    case Operation::multiply:
      return a * b;
    case Operation::divide:
      return a / b;
  }
  return {};
}

::testing::AssertionResult isExactResult(Operation operation, SixByteReal a, SixByteReal b) {
  const SixByteReal result = apply(operation, a, b);
  const Scaled x = exactly(a);
  const Scaled y = exactly(b);
  ::testing::AssertionResult check = ::testing::AssertionSuccess();
  switch (operation) {
    case Operation::add:
      check = isNearest(add(x, y), kOne, result);
      break;
    case Operation::subtract:
      check = isNearest(add(x, negate(y)), kOne, result);
      break;
    case Operation::multiply:
      check = isNearest(multiply(x, y), kOne, result);
      break;
    case Operation::divide: {
      Scaled numerator = x;
      numerator.negative = x.negative != y.negative;
      Scaled denominator = y;
      denominator.negative = false;
      check = isNearest(numerator, denominator, result);
      break;
    }
  }
  if (!check) {
    check << " for " << hex(a) << " and " << hex(b) << " giving " << hex(result);
  }
  return check;
}

TEST_F(SixByteRealTest, ArithmeticOnRandomOperandsIsNearest) {
  Operands operands(3);
  for (const Operation operation :
       {Operation::add, Operation::subtract, Operation::multiply, Operation::divide}) {
    for (int i = 0; i < 4000; ++i) {
      // Products and quotients stay inside the range; sums also meet far smaller addends.
      const bool additive = operation == Operation::add || operation == Operation::subtract;
      const SixByteReal a = additive ? operands.next(50, 250) : operands.next(70, 190);
      const SixByteReal b =
          additive ? operands.near(a, i % 2 == 0 ? 45 : 130) : operands.next(70, 190);
      ASSERT_TRUE(isExactResult(operation, a, b));
    }
  }
  EXPECT_TRUE(RangeErrors::seen.empty());
}

// A quotient is never halfway and never rounds up to a power of two (a/b with 40-bit
// significands is at least 1/b away from 1), so division is met in the random test only.
TEST_F(SixByteRealTest, HalfwayResultsGoAwayFromZero) {
  Operands operands(4);
  for (int i = 0; i < 3000; ++i) {
    // a plus or minus half a unit of its last place.
    const SixByteReal a = operands.next(60, 200);
    const SixByteReal halfUnit = fromParts((operands.bits() & 1) != 0, 0, a.bytes()[0] - 40);
    ASSERT_TRUE(isExactResult(Operation::add, a, halfUnit));
    ASSERT_TRUE(isExactResult(Operation::subtract, a, halfUnit));
    // An odd m below 2^41 / 3 times 1.5 has 41 bits, the last one set.
    const std::uint64_t m = ((std::uint64_t{1} << 39) + operands.bits() % 0x2AAAAAAAAA) | 1U;
    const SixByteReal odd = fromParts((operands.bits() & 1) != 0, m, 129);
    ASSERT_TRUE(isExactResult(Operation::multiply, odd, SixByteReal(1.5)));
    const SixByteReal product = odd * SixByteReal(1.5);
    ASSERT_EQ(product.significand(), (m * 3 + 1) / 2) << m;  // away from zero, not to even
  }
  // 1 + 2^-40 lies halfway between 1 (even) and 1 + 2^-39 (odd): away from zero, both
  // from a sum and from a difference.
  const SixByteReal half = SixByteReal(std::ldexp(1.0, -40));
  EXPECT_EQ(hex(SixByteReal(1) + half), "81 01 00 00 00 00");
  EXPECT_EQ(hex(SixByteReal(-1) - half), "81 01 00 00 00 80");
  EXPECT_EQ(hex(fromParts(false, 1, 129) - half), "81 01 00 00 00 00");
  EXPECT_EQ(hex(fromParts(true, 1, 129) + half), "81 01 00 00 00 80");
}

TEST_F(SixByteRealTest, CarriesIntoTheExponent) {
  const SixByteReal justBelowTwo = fromParts(false, 0x7FFFFFFFFF, 129);  // 2 - 2^-39
  EXPECT_EQ(hex(justBelowTwo + SixByteReal(std::ldexp(1.0, -40))), "82 00 00 00 00 00");
  EXPECT_EQ(hex(-justBelowTwo - SixByteReal(std::ldexp(1.0, -40))), "82 00 00 00 00 80");
  // (1 + 2^-39) * (2 - 2^-38) = 2 - 2^-77
  EXPECT_EQ(hex(fromParts(false, 1, 129) * fromParts(false, 0x7FFFFFFFFE, 129)),
            "82 00 00 00 00 00");
  EXPECT_TRUE(isExactResult(Operation::multiply, fromParts(false, 1, 129),
                            fromParts(false, 0x7FFFFFFFFE, 129)));
}

TEST_F(SixByteRealTest, CancellationInSubtraction) {
  Operands operands(5);
  for (int i = 0; i < 3000; ++i) {
    const SixByteReal a = operands.next(50, 200);
    std::uint64_t fraction =
        a.significand() ^ (operands.bits() & ((std::uint64_t{1} << (i % 40)) - 1));
    const SixByteReal b = fromParts(a.isNegative(), fraction, a.bytes()[0] - (i % 3 == 0 ? 1 : 0));
    ASSERT_TRUE(isExactResult(Operation::subtract, a, b));
  }
  const SixByteReal a = parse("0.3");
  EXPECT_EQ(hex(a - a), "00 00 00 00 00 00");
  EXPECT_EQ(hex(a + -a), "00 00 00 00 00 00");
  // The last bits of two neighbours: exactly one unit of the last place.
  EXPECT_EQ(static_cast<long double>(fromParts(false, 1, 129) - SixByteReal(1)),
            std::ldexp(1.0L, -39));
  // A far smaller subtrahend takes the last place of a power of two away only when it is
  // more than a quarter of that place.
  const SixByteReal one(1);
  EXPECT_EQ(hex(one - SixByteReal(std::ldexp(1.0, -42))), "81 00 00 00 00 00");
  EXPECT_EQ(hex(one - SixByteReal(std::ldexp(1.0, -41))), "81 00 00 00 00 00");
  EXPECT_EQ(hex(one - SixByteReal(std::ldexp(1.5, -41))), "80 FF FF FF FF 7F");
  EXPECT_EQ(hex(one - SixByteReal(std::ldexp(1.0, -200))), "81 00 00 00 00 00");
}

TEST_F(SixByteRealTest, UnderflowGivesZero) {
  const SixByteReal tiny = SixByteReal(std::ldexp(1.0, -100));
  EXPECT_TRUE((tiny * SixByteReal(std::ldexp(1.0, -40))).isZero());
  EXPECT_TRUE((kSmallest / SixByteReal(2)).isZero());
  for (const double factor : {0.75, 0.5, 0.25, 0.125, 0x1p-20, -0.3}) {
    EXPECT_TRUE((kSmallest * SixByteReal(factor)).isZero()) << factor;
  }
  for (const int divisor : {3, 5, -7, 1 << 20}) {
    EXPECT_TRUE((kSmallest / SixByteReal(divisor)).isZero()) << divisor;
  }
  // (2 - 2^-39) * 2^-129 looks representable but lies below 2^-128.
  const SixByteReal allOnes = fromParts(false, 0x7FFFFFFFFF, 129 - 65);
  EXPECT_TRUE((allOnes * SixByteReal(std::ldexp(1.0, -64))).isZero());
  // (2 - 2^-78) * 2^-129 rounds up to 2^-128.
  EXPECT_EQ(hex(allOnes * fromParts(false, 1, 129 - 64)), hex(kSmallest));
  EXPECT_EQ(hex(-allOnes * fromParts(false, 1, 129 - 64)), hex(-kSmallest));
  // A difference below the smallest magnitude.
  EXPECT_TRUE((fromParts(false, 1, 2) - fromParts(false, 0, 2)).isZero());
  EXPECT_EQ(hex(fromParts(false, 1, 1) - kSmallest), "00 00 00 00 00 00");
  EXPECT_TRUE(RangeErrors::seen.empty());
}

TEST_F(SixByteRealTest, OverflowCallsTheHandlerAndSaturates) {
  const struct {
    SixByteReal result;
    SixByteReal expected;
  } cases[] = {
      {kLargest * SixByteReal(2), kLargest},
      {-kLargest * SixByteReal(2), -kLargest},
      {kLargest + kLargest, kLargest},
      {-kLargest - kLargest, -kLargest},
      {kLargest + fromParts(false, 0, 255 - 40), kLargest},  // rounds up to 2^127
      {kLargest / SixByteReal(0.5), kLargest},
      {kLargest / SixByteReal(-0.5), -kLargest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(c.result), hex(c.expected));
  }
  EXPECT_EQ(RangeErrors::seen, std::vector<int>(std::size(cases), 205));
  RangeErrors::seen.clear();
  // Less than half a unit more stays the largest value without a report.
  EXPECT_EQ(hex(kLargest + fromParts(false, 0x7FFFFFFFFF, 255 - 41)), hex(kLargest));
  EXPECT_TRUE(RangeErrors::seen.empty());
}

TEST_F(SixByteRealTest, DivisionByZero) {
  EXPECT_EQ(hex(SixByteReal(1) / SixByteReal()), hex(kLargest));
  EXPECT_EQ(hex(SixByteReal(-3) / SixByteReal()), hex(-kLargest));
  EXPECT_EQ(hex(SixByteReal() / SixByteReal()), "00 00 00 00 00 00");
  EXPECT_EQ(RangeErrors::seen, (std::vector<int>{200, 200, 200}));
  RangeErrors::seen.clear();
  EXPECT_TRUE((SixByteReal() / SixByteReal(7)).isZero());
  EXPECT_TRUE(RangeErrors::seen.empty());
}

TEST_F(SixByteRealTest, WithoutAHandlerTheResultStillSaturates) {
  SixByteReal::setRangeHandler(nullptr);
  EXPECT_EQ(hex(kLargest * SixByteReal(4)), hex(kLargest));
  EXPECT_EQ(hex(SixByteReal(-1) / SixByteReal()), hex(-kLargest));
}

TEST(SixByteRealCompare, OrderIsExact) {
  const SixByteReal ascending[] = {
      -kLargest,
      SixByteReal(-2),
      fromParts(true, 1, 129),  // -(1 + 2^-39)
      SixByteReal(-1),
      -kSmallest,
      SixByteReal(),
      kSmallest,
      fromParts(false, 1, 1),
      parse("0.1"),
      SixByteReal(1),
      fromParts(false, 1, 129),
      SixByteReal(2),
      kLargest,
  };
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      const SixByteReal a = ascending[i];
      const SixByteReal b = ascending[j];
      EXPECT_EQ(a < b, i < j) << i << " " << j;
      EXPECT_EQ(a == b, i == j) << i << " " << j;
      EXPECT_EQ(a != b, i != j) << i << " " << j;
      EXPECT_EQ(a > b, i > j) << i << " " << j;
      EXPECT_EQ(a <= b, i <= j) << i << " " << j;
      EXPECT_EQ(a >= b, i >= j) << i << " " << j;
    }
  }
  // Every zero is the same zero, whatever its other bytes.
  const SixByteReal minusZero = SixByteReal::fromBytes({0, 0, 0, 0, 0, 0x80});
  const SixByteReal garbageZero = SixByteReal::fromBytes({0, 0xFF, 1, 2, 3, 0x7F});
  EXPECT_EQ(minusZero, SixByteReal());
  EXPECT_EQ(garbageZero, minusZero);
  EXPECT_FALSE(minusZero < SixByteReal());
  EXPECT_TRUE(-kSmallest < garbageZero);
  EXPECT_EQ(hex(-SixByteReal()), "00 00 00 00 00 00");
}

TEST(SixByteRealTrunc, CutsTowardZeroAndSaturates) {
  const struct {
    double value;
    std::int16_t expected;
  } cases[] = {
      {0.0, 0},           {0.9, 0},           {-0.9, 0},
      {1.5, 1},           {-1.5, -1},         {12345.678, 12345},
      {32767.9, 32767},   {32768.0, 32767},   {-32768.5, -32768},
      {-32769.0, -32768}, {-40000.0, -32768}, {1e30, 32767},
      {-1e30, -32768},    {0x1p-100, 0},      {549755813888.0, 32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncToInt16(SixByteReal(c.value)), c.expected) << c.value;
  }
}

// The meters' cut of a small whole factor (their 50) times a value, against the product's
// value cut in long double (which holds every SixByteReal): over every exponent, products
// near whole numbers and the 16-bit bounds, zeros, and products beyond the range, which
// are reported as operator* reports them.
TEST_F(SixByteRealTest, CutOfAMultipleIsTheProductCut) {
  const auto cut = [](SixByteReal value) {
    const long double whole = std::trunc(static_cast<long double>(value));
    if (whole >= 32767) return std::int16_t{32767};
    if (whole <= -32768) return std::int16_t{-32768};
    return static_cast<std::int16_t>(whole);
  };
  Operands operands(11);
  std::vector<std::pair<int, SixByteReal>> pairs;
  for (const int factor : {50, 1, -1, 0, 3, 8192, -8192}) {
    for (int i = 0; i < 100000; ++i) {
      pairs.emplace_back(factor, i % 2 == 0 ? operands.next(1, 255) : operands.next(120, 150));
    }
  }
  for (const double near : {1.0, 2.0, 654.0, 32767.0, 32768.0, -32768.0, -32769.0}) {
    for (int i = 0; i < 2000; ++i) pairs.emplace_back(50, operands.near(SixByteReal(near / 50), 1));
  }
  pairs.emplace_back(50, SixByteReal());
  pairs.emplace_back(50, -SixByteReal());
  int beyond = 0;
  for (const auto& [factor, value] : pairs) {
    const SixByteReal product = SixByteReal(factor) * value;
    const std::vector<int> reported = RangeErrors::seen;
    RangeErrors::seen.clear();
    EXPECT_EQ(truncMultipleToInt16(factor, value), cut(product)) << factor << " * " << hex(value);
    EXPECT_EQ(RangeErrors::seen, reported) << factor << " * " << hex(value);
    beyond += reported.empty() ? 0 : 1;
    RangeErrors::seen.clear();
  }
  EXPECT_GT(beyond, 100);  // the sweep reaches beyond the range
}

TEST(SixByteRealText, HalfwayTextsGoAwayFromZero) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      // 1 + 2^-40, halfway between 1 and 1 + 2^-39
      {"1.0000000000009094947017729282379150390625", "81 01 00 00 00 00"},
      {"-1.0000000000009094947017729282379150390625", "81 01 00 00 00 80"},
      {"1.0000000000009094947017729282379150390624", "81 00 00 00 00 00"},
      // 2^40 + 1 lies halfway between 2^40 and 2^40 + 2
      {"1099511627777", "A9 01 00 00 00 00"},
      {"1099511627776.99999", "A9 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(parse(c.text)), c.bytes) << c.text;
  }
}

TEST(SixByteRealText, ThirdsAndRandomTextsAreNearest) {
  EXPECT_EQ(hex(parse("0.333333333333333333333333")), hex(SixByteReal(1) / SixByteReal(3)));
  EXPECT_EQ(hex(parse("-0.6666666666666666666666667")), hex(SixByteReal(-2) / SixByteReal(3)));
  EXPECT_TRUE(isNearest(kOne, scaled(false, 3, 0), parse("0.33333333333333333")));
  std::mt19937_64 random(6);
  for (int i = 0; i < 3000; ++i) {
    const bool negative = (random() & 1) != 0;
    const int length = 1 + static_cast<int>(random() % 30);
    std::string digits;
    for (int d = 0; d < length; ++d) {
      digits += static_cast<char>('0' + random() % 10);
    }
    // Between 1E-38 and 1E38, inside the range.
    const int exponent = -38 + static_cast<int>(random() % static_cast<unsigned>(77 - length));
    const std::string text = (negative ? "-" : "") + digits + "E" + std::to_string(exponent);
    SixByteReal value;
    ASSERT_TRUE(SixByteReal::fromDecimalText(text, value)) << text;
    Big digitValue;
    for (const char c : digits) {
      digitValue = digitValue * Big(10) + Big(static_cast<std::uint64_t>(c - '0'));
    }
    const Scaled numerator{negative, digitValue * (exponent > 0 ? powerOf(10, exponent) : Big(1)),
                           0};
    const Scaled denominator{false, exponent < 0 ? powerOf(10, -exponent) : Big(1), 0};
    if (digitValue.isZero()) {
      ASSERT_TRUE(value.isZero()) << text;
      continue;
    }
    ASSERT_TRUE(isNearest(numerator, denominator, value)) << text;
  }
}

TEST(SixByteRealText, RangeOfTheText) {
  SixByteReal value = SixByteReal(5);
  // 2^127 - 2^86, halfway to 2^127, is too large; one less is the largest value.
  EXPECT_FALSE(SixByteReal::fromDecimalText("170141183460391860479231967448702910464", value));
  EXPECT_EQ(hex(value), hex(SixByteReal(5)));
  EXPECT_EQ(hex(parse("170141183460391860479231967448702910463")), hex(kLargest));
  EXPECT_FALSE(SixByteReal::fromDecimalText("-1.8E38", value));
  EXPECT_FALSE(SixByteReal::fromDecimalText("1E99999", value));
  EXPECT_TRUE(parse("1E-99999").isZero());
  EXPECT_TRUE(parse("0E99999").isZero());
  EXPECT_TRUE(parse("-1E-50").isZero());
  EXPECT_TRUE(parse("1.4E-39").isZero());  // below 2^-128 = 2.9E-39
  EXPECT_EQ(hex(parse("2."
                      "9387358770557187699218413430556141945466638919302188037718792656960431486368"
                      "1793212890625E-39")),
            hex(kSmallest));
}

TEST(SixByteRealText, ExpansionIsCutAfterTwelveDigits) {
  const struct {
    const char* text;
    const char* digits;
    int point;
  } cases[] = {
      {"0.0005", "499999999999", -3},  // 0.000499999999999723...
      {"0.1", "1", 0},                 // 0.1000000000000|227...
      {"0.9", "899999999999", 0},
      {"1", "1", 1},
      {"-12.34", "123399999999", 2},
      {"0.333333333333333333", "333333333333", 0},
  };
  for (const auto& c : cases) {
    const DecimalExpansion value = parse(c.text).decimalExpansion();
    EXPECT_EQ(std::string(value.digits, static_cast<std::size_t>(value.count)), c.digits) << c.text;
    EXPECT_EQ(value.pointPosition, c.point) << c.text;
    EXPECT_EQ(value.negative, c.text[0] == '-') << c.text;
  }
  EXPECT_EQ(SixByteReal().decimalExpansion().count, 0);
}

// The expansion's short way (the values of a Run) gives the digits of the general
// computation, over the whole range and next to every power of ten, where the first
// guess of the point is off by one.
TEST(SixByteRealText, ExpansionAgreesWithTheGeneralComputation) {
  Operands operands(55);
  std::vector<SixByteReal> values;
  for (int i = 0; i < 20000; ++i) values.push_back(operands.next(1, 255));
  for (int i = 0; i < 20000; ++i) values.push_back(operands.next(70, 175));
  for (int power = -40; power <= 38; ++power) {
    const SixByteReal ten = parse("1e" + std::to_string(power));
    for (std::uint64_t step = 0; step < 3; ++step) {
      values.push_back(SixByteReal::fromBits48(ten.bits48() + (step << 8)));
      values.push_back(SixByteReal::fromBits48(ten.bits48() - (step << 8)));
    }
  }
  values.push_back(kLargest);
  values.push_back(kSmallest);
  for (const SixByteReal value : values) {
    const DecimalExpansion got = value.decimalExpansion();
    const DecimalExpansion expected = exactDecimalExpansion(
        value.isNegative(), value.significand(), value.binaryExponent(), 12);
    ASSERT_EQ(std::string(got.digits, static_cast<std::size_t>(got.count)),
              std::string(expected.digits, static_cast<std::size_t>(expected.count)))
        << hex(value);
    ASSERT_EQ(got.pointPosition, expected.pointPosition) << hex(value);
    ASSERT_EQ(got.negative, expected.negative) << hex(value);
  }
}

// What the writer of a Run's numbers makes of `value` at `decimals`, checked against the
// general 12-digit expansion; a failure's description, or "".
std::string checkDirectText(SixByteReal value, int decimals) {
  char direct[kNumberTextSize];
  const int length = formatFixedDirect(value.binaryParts(), SixByteReal::kExpansionDigits, 0,
                                       decimals, direct);
  const BinaryParts parts = value.binaryParts();
  const DecimalExpansion cut =
      exactDecimalExpansion(parts.negative, parts.significand, parts.exponent, 12);
  char expected[kNumberTextSize];
  formatFixed(cut, 0, decimals, expected);
  // Handed over exactly where floor(|value| * 10^decimals) has 12 digits or more.
  const bool handedOver = cut.count > 0 && cut.pointPosition + decimals >= 12;
  const std::string where = hex(value) + " at " + std::to_string(decimals) + " decimals: ";
  if ((length == 0) != handedOver) {
    return where + (handedOver ? "written " + std::string(direct) : "handed over");
  }
  if (length != 0 && std::strcmp(direct, expected) != 0) {
    return where + "written " + direct + ", the expansion gives " + expected;
  }
  return "";
}

// At the ends of the range, on all-ones and single-bit significands, at and next to
// half-points of 3 decimals, around 10^(11 - decimals) where the cut starts to matter and
// the writer hands the value over, and on a large random sample, of both signs and zeros.
TEST(SixByteRealText, TheRunsWriterGivesTheTextOfTheExpansion) {
  std::vector<SixByteReal> values = {SixByteReal(), SixByteReal::fromBytes({0, 0, 0, 0, 0, 0x80}),
                                     kLargest, kSmallest};
  for (const int exponentByte : {1, 2, 90, 128, 129, 130, 170, 254, 255}) {
    for (const bool negative : {false, true}) {
      values.push_back(fromParts(negative, 0x7FFFFFFFFF, exponentByte));
      for (int bit = 0; bit < 39; ++bit) {
        values.push_back(fromParts(negative, std::uint64_t{1} << bit, exponentByte));
      }
    }
  }
  const auto withNeighbours = [&values](SixByteReal centre) {
    for (std::uint64_t step = 0; step < 4; ++step) {  // in units of the last place
      values.push_back(SixByteReal::fromBits48(centre.bits48() + (step << 8)));
      values.push_back(SixByteReal::fromBits48(centre.bits48() - (step << 8)));
    }
  };
  // Half-points of 3 decimals: binary ones exactly (0.0625), the others nearest.
  for (const char* half : {"0.0625", "-1.1875", "12345.6875", "0.0005", "-0.0005", "0.0015",
                           "0.0125", "0.9995", "1.0005", "12345.6785", "-9999999.9995",
                           "99999999.9995"}) {
    withNeighbours(parse(half));
  }
  for (int power = -1; power <= 12; ++power) {
    withNeighbours(parse("1e" + std::to_string(power)));
  }
  Operands operands(30);
  for (int i = 0; i < 100000; ++i) values.push_back(operands.next(1, 255));
  for (int i = 0; i < 100000; ++i) values.push_back(operands.next(100, 170));  // a Run's
  for (const SixByteReal value : values) {
    for (const int decimals : {0, 1, 3, 6, 10, 11, 12}) {
      const std::string failure = checkDirectText(value, decimals);
      ASSERT_TRUE(failure.empty()) << failure;
    }
  }
}

}  // namespace

// The multiply-add of the networks' side-by-side sums gives the bytes of a product and then
// a sum, or declines, reporting nothing, where they leave the range or pass below it: on
// the values' words and on the values carried as doubles alike.
TEST_F(SixByteRealTest, MultiplyAddInRangeIsTheProductThenTheSum) {
  Operands operands(21);
  int declined = 0;
  for (int i = 0; i < 200000; ++i) {
    // Half of the time exponents from both ends of the range, so that some products and
    // sums leave it, else the magnitudes of a Run; every fourth sum cancels the product
    // nearly or exactly, every eighth is zero.
    const bool anywhere = i % 32 < 16;
    const SixByteReal a = anywhere ? operands.next(1, 255) : operands.next(110, 135);
    const SixByteReal b = i % 16 == 0 ? SixByteReal()
                          : anywhere  ? operands.next(1, 255)
                                      : operands.next(110, 135);
    RangeErrors::seen.clear();
    const SixByteReal product = a * b;
    const bool productInRange = RangeErrors::seen.empty();
    SixByteReal sum = i % 8 == 1   ? SixByteReal()
                      : i % 4 == 2 ? -product
                      : i % 4 == 3 ? operands.near(product, 3)
                      : anywhere   ? operands.next(1, 255)
                                   : operands.next(110, 135);
    const SixByteReal before = sum;
    const SixByteReal expected = product + sum;
    const bool expectedInRange = productInRange && RangeErrors::seen.empty();
    RangeErrors::seen.clear();
    std::uint64_t outOfRange = 0;
    const double carried =
        SixByteReal::multiplyAddCarried(SixByteReal::carried(a.bits48()),
                                        SixByteReal::carried(b.bits48()),
                                        SixByteReal::carried(sum.bits48()), outOfRange);
    const bool inRange = SixByteReal::multiplyAddInRange(a, b, sum);
    ASSERT_EQ(outOfRange == 0, inRange) << hex(a) << " " << hex(b) << " " << hex(before);
    if (inRange) {
      ASSERT_TRUE(expectedInRange) << hex(a) << " " << hex(b) << " " << hex(before);
      ASSERT_EQ(hex(sum), hex(expected)) << hex(a) << " " << hex(b) << " " << hex(before);
      ASSERT_EQ(hex(SixByteReal::fromCarried(carried)),
                hex(expected))
          << hex(a) << " " << hex(b) << " " << hex(before);
    } else {
      ++declined;
      ASSERT_EQ(hex(sum), hex(before));
    }
    ASSERT_TRUE(RangeErrors::seen.empty());
  }
  // Both ways are met.
  EXPECT_GT(declined, 1000);
  EXPECT_LT(declined, 150000);
}

// Where the double's own rounding of a product or a sum lands exactly halfway between two
// SixByteReals, the carried result is still the operator's. Such operands are found by
// search: about one product in 8192 rounds there, and sums of operands 13 or more places
// apart, which the double cannot hold exactly.
TEST_F(SixByteRealTest, CarriedResultsHalfwayInTheDoubleAreTheOperators) {
  Operands operands(34);
  const auto halfway = [](double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x1FFF) == 0x1000;
  };
  const auto check = [](SixByteReal expected, double carried, std::uint64_t outOfRange,
                        const std::string& operands) {
    ASSERT_EQ(outOfRange, 0U) << operands;
    ASSERT_EQ(hex(SixByteReal::fromCarried(carried)),
              hex(expected))
        << operands;
  };
  int products = 0;
  int inexactSums = 0;
  int exactSums = 0;
  for (int i = 0; i < 4000000 && (products < 200 || inexactSums < 200); ++i) {
    const SixByteReal a = operands.next(120, 135);
    const SixByteReal b = operands.next(120, 135);
    const double ca = SixByteReal::carried(a.bits48());
    const double cb = SixByteReal::carried(b.bits48());
    if (halfway(ca * cb)) {
      ++products;
      std::uint64_t outOfRange = 0;
      check(a * b, SixByteReal::productCarried(ca, cb, outOfRange), outOfRange,
            hex(a) + " * " + hex(b));
    }
    // b moved 13 to 30 places below a, or 1 to 12 where the double's sum is exact.
    const auto [bytes0, distance] = std::pair{b.bytes(), 1 + static_cast<int>(i % 30)};
    SixByteReal::Bytes moved = bytes0;
    moved[0] = static_cast<std::uint8_t>(a.bytes()[0] - distance);
    const SixByteReal c = SixByteReal::fromBytes(moved);
    const double cc = SixByteReal::carried(c.bits48());
    if (halfway(ca + cc)) {
      ++(distance >= 13 ? inexactSums : exactSums);
      std::uint64_t outOfRange = 0;
      check(a + c, SixByteReal::sumCarried(ca, cc, outOfRange), outOfRange,
            hex(a) + " + " + hex(c));
    }
  }
  EXPECT_GE(products, 200);
  EXPECT_GE(inexactSums, 200);
  EXPECT_GE(exactSums, 200);
}
