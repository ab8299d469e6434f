#include "core/six_byte_lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"
#include "core/six_byte_real.h"

namespace {

// While it lives, the double's sums and products are cut toward zero, where the machine lets
// the program say so. The cut of an exact result to 53 bits rounds to the same 40 bits,
// halfway away from zero, as the result itself: a point halfway between two SixByteReals is
// a double, so the cut lies at or beyond it exactly where the result does. The lanes then
// need no halfway test. The rounding state is set and read back around the lanes' loads and
// stores, which the compiler may not move past it.
class CutTowardZero {
 public:
#if defined(__x86_64__)
  static constexpr bool kHeld = true;
  CutTowardZero() {
    asm volatile("stmxcsr %0" : "=m"(before_));
    const std::uint32_t cut = before_ | 0x6000;  // the rounding control, both bits
    asm volatile("ldmxcsr %0" : : "m"(cut) : "memory");
  }
  ~CutTowardZero() { asm volatile("ldmxcsr %0" : : "m"(before_) : "memory"); }

 private:
  std::uint32_t before_ = 0;
#elif defined(__aarch64__)
  static constexpr bool kHeld = true;
  CutTowardZero() {
    asm volatile("mrs %0, fpcr" : "=r"(before_));
    asm volatile("msr fpcr, %0" : : "r"(before_ | std::uint64_t{3} << 22) : "memory");
  }
  ~CutTowardZero() { asm volatile("msr fpcr, %0" : : "r"(before_) : "memory"); }

 private:
  std::uint64_t before_ = 0;
#else
  static constexpr bool kHeld = false;
  CutTowardZero() = default;
#endif

 public:
  CutTowardZero(const CutTowardZero&) = delete;
  CutTowardZero& operator=(const CutTowardZero&) = delete;
};

// The lanes' part of SixByteReal's carried operations: each result rounded to 40 bits, and
// a lane's note (its top bit) set where the double's way does not give the 48-bit result.
// The vectors go by reference: always inlined, no call passes them.
template <int Width>
struct CarriedLanes {
  using Doubles = typename Register<Width>::Doubles;
  using Unsigned = typename Register<Width>::Unsigned;

  // Halfway away from zero, as six_byte_carried::roundedTo40.
  [[gnu::always_inline]] static void roundTo40(Doubles& value) {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    // NOLINTNEXTLINE: a vector cast keeps the bits
    value = (Doubles)(((Unsigned)value + kHalfway) & ~kBelow);
  }
  // Where the double lies halfway between two SixByteReals.
  [[gnu::always_inline]] static void noteHalfway(Unsigned& notes, const Doubles& value) {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    notes |= (Unsigned)(((Unsigned)value & kBelow) == kHalfway);  // NOLINT: the same
  }
  // Where the double's sum `rounded` of a and b lies halfway and is not their exact sum. Of
  // the differences rounded - a and rounded - b, the one from the larger operand is exact
  // (the fast two-sum's step), so the sum is exact just where both give the other back.
  [[gnu::always_inline]] static void noteRoundedToHalfway(Unsigned& notes, const Doubles& a,
                                                          const Doubles& b,
                                                          const Doubles& rounded) {
    using six_byte_carried::kBelow;
    using six_byte_carried::kHalfway;
    const auto exact = ((rounded - a) == b) & ((rounded - b) == a);
    // NOLINTNEXTLINE: the comparisons' masks
    notes |= (Unsigned)(((Unsigned)rounded & kBelow) == kHalfway) & ~(Unsigned)exact;
  }
  // value := value * factor as productCarried gives it; a product halfway in the double may
  // have been rounded there (not under the cut): the integers decide.
  template <bool Cut>
  [[gnu::always_inline]] static void multiply(Unsigned& notes, Doubles& value, double factor) {
    value *= factor;
    if constexpr (!Cut) noteHalfway(notes, value);
    roundTo40(value);
    noteOutOfRange(notes, value);
  }
  // sum := a + b as sumCarried gives it.
  template <bool Cut>
  [[gnu::always_inline]] static void add(Unsigned& notes, Doubles& sum, const Doubles& a,
                                         const Doubles& b) {
    sum = a + b;
    if constexpr (!Cut) noteRoundedToHalfway(notes, a, b, sum);
    roundTo40(sum);
    noteOutOfRange(notes, sum);
  }
  // Beyond the range or below it, as six_byte_carried::outOfRange, in the doubles' own
  // comparisons (the baseline's vectors have none of 64-bit words).
  [[gnu::always_inline]] static void noteOutOfRange(Unsigned& notes, const Doubles& value) {
    const auto magnitude = (Doubles)((Unsigned)value & ~(std::uint64_t{1} << 63));  // NOLINT
    const auto beyond = magnitude >= 0x1p127;
    const auto below = (magnitude < 0x1p-128) & (magnitude != 0);
    notes |= (Unsigned)(beyond | below);  // NOLINT: the comparisons' masks
  }
};

// `Units` sums side by side go the double's way, `Width` to a register; false, with sums
// unchanged, where a lane needed the integer sum. Without the cut a sum lies halfway in
// about one lane's term of a hundred: only then, for that term's registers, is it asked
// whether the double had rounded it (as in halfwaySum). Several registers side by side keep
// the vector unit busy while a term's sum waits for the one before it.
template <int Width, int Units, bool Cut>
[[gnu::always_inline]] inline bool sumTheDoublesWay(double* sums, const double* terms, int stride,
                                                    int count) {
  using Lanes = CarriedLanes<Width>;
  using Doubles = typename Lanes::Doubles;
  using Unsigned = typename Lanes::Unsigned;
  constexpr int kRegisters = Units / Width;
  Doubles carried[kRegisters];
  std::memcpy(&carried, sums, sizeof carried);
  // The top bit set in a lane where a sum lay halfway and the double had rounded it.
  Unsigned needsIntegers = {};
  for (int t = 0; t < count; ++t) {
    const double* row = terms + static_cast<std::ptrdiff_t>(t) * stride;
    Doubles rounded[kRegisters];
    Unsigned halfway = {};
#pragma GCC unroll 16
    for (int r = 0; r < kRegisters; ++r) {
      Doubles term;
      std::memcpy(&term, row + Width * r, sizeof term);
      rounded[r] = term + carried[r];
      if constexpr (!Cut) Lanes::noteHalfway(halfway, rounded[r]);
    }
    if constexpr (!Cut) {
      if (anyTopBit<Width>(halfway)) [[unlikely]] {
        // The terms read again, so that the common way keeps no register for them.
        for (int r = 0; r < kRegisters; ++r) {
          Doubles term;
          std::memcpy(&term, row + Width * r, sizeof term);
          Lanes::noteRoundedToHalfway(needsIntegers, term, carried[r], rounded[r]);
        }
      }
    }
#pragma GCC unroll 16
    for (int r = 0; r < kRegisters; ++r) {
      carried[r] = rounded[r];
      Lanes::roundTo40(carried[r]);
    }
  }
  if (anyTopBit<Width>(needsIntegers)) return false;
  std::memcpy(sums, &carried, sizeof carried);
  return true;
}

// In the rare run where a lane needed the integer sum, the lanes are summed again one by
// one.
template <int Width, int Units, bool Cut>
[[gnu::always_inline]] inline void sumInRange(double* sums, const double* terms, int stride,
                                              int count) {
  if (sumTheDoublesWay<Width, Units, Cut>(sums, terms, stride, count)) return;
  for (int k = 0; k < Units; ++k) {
    for (int t = 0; t < count; ++t) {
      sums[k] = SixByteReal::sumCarriedInRange(terms[static_cast<std::ptrdiff_t>(t) * stride + k],
                                               sums[k]);
    }
  }
}

// One lane at a time: SixByteReal's carried operations, or under the cut the rounding alone.
template <bool Cut>
struct OneLane {
  static double cut(double value) {
    return six_byte_carried::roundedTo40(six_byte_carried::bitsOf(value));
  }
  static double product(double a, double b, std::uint64_t& outOfRange) {
    if constexpr (!Cut) return SixByteReal::productCarried(a, b, outOfRange);
    const double product = cut(a * b);
    outOfRange |= six_byte_carried::outOfRange(product);
    return product;
  }
  static double sum(double a, double b, std::uint64_t& outOfRange) {
    if constexpr (!Cut) return SixByteReal::sumCarried(a, b, outOfRange);
    const double sum = cut(a + b);
    outOfRange |= six_byte_carried::outOfRange(sum);
    return sum;
  }
  static double sumInRange(double a, double b) {
    if constexpr (!Cut) return SixByteReal::sumCarriedInRange(a, b);
    return cut(a + b);
  }
};

// Width 1 is one lane at a time; a wider one takes blocks of eight sums, several registers
// at a time, then the blocks left. Under the cut a term takes three operations, the sum's
// wait on the one before is the longest way, and more registers side by side fill it.
template <int Width, bool Cut>
struct SumEights {
  [[gnu::always_inline]] bool operator()(double* sums, const double* terms, int stride, int count,
                                         int units) const {
    int k = 0;
    if constexpr (Width == 1 && Cut) {
      // Each sum in the first lane of a register of its own, its rounding among the vector
      // unit's operations, as the row sum's.
      using Lane = typename Register<2>::Doubles;
      for (; k + 8 <= units; k += 8) {
        Lane carried[8];
        for (int j = 0; j < 8; ++j) carried[j] = Lane{sums[k + j], 0};
        for (int t = 0; t < count; ++t) {
          const double* term = terms + static_cast<std::ptrdiff_t>(t) * stride + k;
          for (int j = 0; j < 8; ++j) {
            carried[j] += Lane{term[j], 0};
            CarriedLanes<2>::roundTo40(carried[j]);
          }
        }
        for (int j = 0; j < 8; ++j) sums[k + j] = carried[j][0];
      }
    } else if constexpr (Width == 1) {
      for (; k + 8 <= units; k += 8) {
        double carried[8];
        std::memcpy(carried, sums + k, sizeof carried);
        for (int t = 0; t < count; ++t) {
          const double* term = terms + static_cast<std::ptrdiff_t>(t) * stride + k;
          for (int j = 0; j < 8; ++j) carried[j] = OneLane<Cut>::sumInRange(term[j], carried[j]);
        }
        std::memcpy(sums + k, carried, sizeof carried);
      }
    } else {
      constexpr int kRegisters = Cut ? 8 : 4;
      constexpr int kUnits = kRegisters * Width > 8 ? kRegisters * Width : 8;
      for (; k + kUnits <= units; k += kUnits) {
        sumInRange<Width, kUnits, Cut>(sums + k, terms + k, stride, count);
      }
      for (; k + 8 <= units; k += 8) sumInRange<Width, 8, Cut>(sums + k, terms + k, stride, count);
    }
    return true;
  }
};

template <int Width, bool Cut>
struct LearnRowInRange {
  [[gnu::always_inline]] bool operator()(double* row, const double* inputs, double rate,
                                         int count) const {
    if constexpr (Width == 1) {
      std::uint64_t outOfRange = 0;
      for (int k = 0; k < count; ++k) {
        row[k] = OneLane<Cut>::sum(OneLane<Cut>::product(rate, inputs[k], outOfRange), row[k],
                                   outOfRange);
      }
      return outOfRange == 0;
    } else {
      using Lanes = CarriedLanes<Width>;
      typename Lanes::Unsigned declined = {};
      for (int k = 0; k < count; k += Width) {
        typename Lanes::Doubles product;
        typename Lanes::Doubles weight;
        std::memcpy(&product, inputs + k, sizeof product);
        std::memcpy(&weight, row + k, sizeof weight);
        Lanes::template multiply<Cut>(declined, product, rate);
        typename Lanes::Doubles sum;
        Lanes::template add<Cut>(declined, sum, product, weight);
        std::memcpy(row + k, &sum, sizeof sum);
      }
      return !anyTopBit<Width>(declined);
    }
  }
};

template <int Width, bool Cut>
struct ScaleRowInRange {
  [[gnu::always_inline]] bool operator()(double* row, double scale, int count) const {
    if constexpr (Width == 1) {
      std::uint64_t outOfRange = 0;
      for (int k = 0; k < count; ++k) row[k] = OneLane<Cut>::product(row[k], scale, outOfRange);
      return outOfRange == 0;
    } else {
      using Lanes = CarriedLanes<Width>;
      typename Lanes::Unsigned declined = {};
      for (int k = 0; k < count; k += Width) {
        typename Lanes::Doubles value;
        std::memcpy(&value, row + k, sizeof value);
        Lanes::template multiply<Cut>(declined, value, scale);
        std::memcpy(row + k, &value, sizeof value);
      }
      return !anyTopBit<Width>(declined);
    }
  }
};

template <int Width, bool Cut>
struct DifferencesInRange {
  [[gnu::always_inline]] bool operator()(double* values, double subtrahend, int count) const {
    if constexpr (Width == 1) {
      std::uint64_t outOfRange = 0;
      for (int k = 0; k < count; ++k) {
        values[k] = OneLane<Cut>::sum(values[k], -subtrahend, outOfRange);
      }
      return outOfRange == 0;
    } else {
      using Lanes = CarriedLanes<Width>;
      typename Lanes::Unsigned declined = {};
      const typename Lanes::Doubles negated = -subtrahend - typename Lanes::Doubles{};
      for (int k = 0; k < count; k += Width) {
        typename Lanes::Doubles value;
        std::memcpy(&value, values + k, sizeof value);
        typename Lanes::Doubles difference;
        Lanes::template add<Cut>(declined, difference, value, negated);
        std::memcpy(values + k, &difference, sizeof difference);
      }
      return !anyTopBit<Width>(declined);
    }
  }
};

// The longest row the lanes take.
constexpr int kLongestRow = 64;

// One sum after the other in a vector register's first lane, each kept: its rounding stays
// among the vector unit's operations, which take less time than the way to the integer
// unit and back, and each sum waits on the one before, so that the sums alone are on
// that way. The tests follow, side by side on the kept sums.
template <int Width, bool Cut>
struct RowSumInRange {
  [[gnu::always_inline]] bool operator()(double* sum, const double* row, int count) const {
    if constexpr (Width == 1 && Cut) {
      // The chain in the register's first lane, its tests on the side.
      std::uint64_t outOfRange = 0;
      typename Register<2>::Doubles carried = {*sum, 0};
      for (int k = 0; k < count; ++k) {
        carried += typename Register<2>::Doubles{row[k], 0};
        CarriedLanes<2>::roundTo40(carried);
        outOfRange |= six_byte_carried::outOfRange(carried[0]);
      }
      *sum = carried[0];
      return outOfRange == 0;
    } else if constexpr (Width == 1) {
      std::uint64_t outOfRange = 0;
      for (int k = 0; k < count; ++k) *sum = OneLane<Cut>::sum(*sum, row[k], outOfRange);
      return outOfRange == 0;
    } else {
      using Lanes = CarriedLanes<Width>;
      double sums[kLongestRow + 1 + Width];
      typename Register<2>::Doubles carried = {*sum, 0};
      sums[0] = *sum;
      for (int k = 0; k < count; ++k) {
        carried += typename Register<2>::Doubles{row[k], 0};
        CarriedLanes<2>::roundTo40(carried);
        sums[k + 1] = carried[0];
      }
      // Past the row its zeros leave the last sum as it is.
      for (int k = count + 1; k <= count + Width; ++k) sums[k] = carried[0];
      typename Lanes::Unsigned declined = {};
      for (int k = 0; k < count; k += Width) {
        typename Lanes::Doubles after;
        std::memcpy(&after, sums + k + 1, sizeof after);
        if constexpr (!Cut) {
          typename Lanes::Doubles before;
          typename Lanes::Doubles term;
          std::memcpy(&before, sums + k, sizeof before);
          std::memcpy(&term, row + k, sizeof term);
          Lanes::noteRoundedToHalfway(declined, before, term, before + term);
        }
        Lanes::noteOutOfRange(declined, after);
      }
      *sum = carried[0];
      return !anyTopBit<Width>(declined);
    }
  }
};

// A learning step and then the row sum, in one function, so that the sum's chain of terms
// overlaps the row's lanes.
template <int Width, bool Cut>
struct LearnRowAndSumInRange {
  [[gnu::always_inline]] bool operator()(double* row, const double* inputs, double rate,
                                         int count, double* sum) const {
    const int lanes = Width == 1 ? count : (count + 7) / 8 * 8;
    return LearnRowInRange<Width, Cut>{}(row, inputs, rate, lanes) &&
           RowSumInRange<Width, Cut>{}(sum, row, count);
  }
};

// Lanes<Width, Cut> with Cut fixed, for atChosenWidth.
template <template <int, bool> class Lanes, bool Cut>
struct WithCut {
  template <int Width>
  using At = Lanes<Width, Cut>;
};

template <template <int, bool> class Lanes, bool Cut, class... Args>
bool atWidth(bool oneLane, Args... args) {
  if (oneLane || !vectorLanesInUse()) return Lanes<1, Cut>{}(args...);
  return atChosenWidth<WithCut<Lanes, Cut>::template At>(args...);
}

// Whether the lanes cut where the machine lets them (see cutWhereHeld).
bool cutting = true;

// Lanes at the chosen width (one lane at a time at none, or where `oneLane`), under the cut
// where the machine has it.
template <template <int, bool> class Lanes, class... Args>
bool inLanes(bool oneLane, Args... args) {
  if constexpr (CutTowardZero::kHeld) {
    if (cutting) {
      [[maybe_unused]] const CutTowardZero cut;
      return atWidth<Lanes, true>(oneLane, args...);
    }
  }
  return atWidth<Lanes, false>(oneLane, args...);
}

// The vector lanes take a row in blocks of eight, the lanes beyond it zeros.
int lanesOf(int count) { return vectorLanesInUse() ? (count + 7) / 8 * 8 : count; }

}  // namespace

void six_byte_carried::cutWhereHeld(bool cut) { cutting = cut; }

bool six_byte_carried::learnRowInRange(double* row, const double* inputs, double rate,
                                       int count) {
  return inLanes<LearnRowInRange>(false, row, inputs, rate, lanesOf(count));
}

bool six_byte_carried::learnRowAndSumInRange(double* row, const double* inputs, double rate,
                                             int count, double& sum) {
  return inLanes<LearnRowAndSumInRange>(count > kLongestRow, row, inputs, rate, count, &sum);
}

bool six_byte_carried::scaleRowInRange(double* row, double scale, int count) {
  return inLanes<ScaleRowInRange>(false, row, scale, lanesOf(count));
}

bool six_byte_carried::differencesInRange(double* values, double subtrahend, int count) {
  return inLanes<DifferencesInRange>(false, values, subtrahend, lanesOf(count));
}

bool six_byte_carried::rowSumInRange(double& sum, const double* row, int count) {
  return inLanes<RowSumInRange>(count > kLongestRow, &sum, row, count);
}

void six_byte_carried::sumEightsInRange(double* sums, const double* terms, int stride, int count,
                                        int units) {
  inLanes<SumEights>(false, sums, terms, stride, count, units);
}
