#include "core/competitive_layer.h"

#include <algorithm>
#include <cmath>

#include "core/eight_lanes.h"
#include "core/extended_lanes.h"
#include "core/six_byte_lanes.h"
#include "core/network_display.h"
#include "core/network_state.h"

namespace {


// A window bound: the distance is applied in int and the result clamped to the sheet,
// so no distance, however large, wraps a 16-bit field; a negative distance puts the
// start after the end, an empty window.
std::int16_t windowBound(int cell, int distance) {
  return static_cast<std::int16_t>(std::clamp(cell + distance, 1, kSheetSide));
}

// a - b as the operators give it, by a shorter way where that gives the same bits: for
// SixByteReals through doubles, for singles as -1 * b + a (the product exact, its sum
// rounded once as the difference is).
Real difference(const Real& a, const Real& b) {
#if ZORVANE_REAL48
  std::uint64_t outOfRange = 0;
  const double carried = SixByteReal::sumCarried(SixByteReal::carried(a.bits48()),
                                                 -SixByteReal::carried(b.bits48()), outOfRange);
  return outOfRange == 0 ? SixByteReal::fromCarried(carried) : a - b;
#else
  return Single::stored(multiplyAddStored(-1.0F, b.value(), a.value()));
#endif
}

// Whether an activation reaches the threshold, 1. Its SixByteReal is the word of exponent
// byte 129 and fraction 0: a value reaches it where it is positive and its exponent byte is
// at least 129, whatever its fraction (-0 falls short). Two singles compare in the
// Evaluation type as they do themselves, widening being exact.
bool reachesThreshold(const Real& activation) {
#if ZORVANE_REAL48
  constexpr std::uint64_t kThresholdExponentByte = 129;
  const std::uint64_t word = activation.bits48();
  return (word >> 47) == 0 && (word & 0xFF) >= kThresholdExponentByte;
#else
  return activation.value() >= 1.0F;
#endif
}

// True where the unit fired and so learned, by `learnUnit` (learn, or its way on kept rows).
template <class Learn>
bool handleFiredUnit(Learn&& learnUnit) {
  const int u = state.currentUnit;
  if (state.fired[u] != 1) return false;
  inhibitNeighbours();
  state.activation[u] = Real(0);
  state.weightSum = Real(0);
  learnUnit();
  state.fired[u] = 0;
  return true;
}

void evaluateUnit() {
  accumulateInput();
  testFiring();
  networkDisplay.network1Meter();
}

void testAndShowUnit() {
  testFiring();
  networkDisplay.network1Meter();
}

// The first pass of a cycle. No unit's input sum reads what another unit's test or meter
// writes, so the sums may all come first (`summed`) and the tests and meters follow in
// unit order.
void evaluateUnits(bool summed) {
  if (summed) {
    countFromTo(state.currentUnit, 1, state.net1UnitCount, testAndShowUnit);
  } else {
    countFromTo(state.currentUnit, 1, state.net1UnitCount, evaluateUnit);
  }
}

// The inputs whose terms a sum takes, in input order.
struct Terms {
  int count = 0;
  std::int16_t inputs[kUnitCount];
};

// A unit's sum with every term, each rounded to Real when stored, in input order: the sum
// every faster way must match bit for bit.
Real sumOfEveryTerm(int u) {
  Real sum = state.activation[u];
  const auto& weights = state.weights[u];
  for (int i = 1; i <= state.inputCount; ++i) sum = weights[i] * state.inputVector[i] + sum;
  return sum;
}

bool isNegativeZero(const Real& sum) {
#if ZORVANE_REAL48
  return sum.isZero() && sum.bits48() != 0;
#else
  return sum.value() == 0.0F && std::signbit(sum.value());
#endif
}

// The fast sums leave out the terms of zero inputs: such a term is an exact zero, and adding
// it leaves a sum as it is, except that a term of +0 turns a sum of -0 into +0. A sum they
// end at -0 (from a start of -0, or a tiny negative product stored as -0) is formed again
// with every term; a sum of +0 stays +0 with any zero added.
Real withSignOfZero(int u, const Real& fastSum) {
  return isNegativeZero(fastSum) ? sumOfEveryTerm(u) : fastSum;
}

// The sums of `Units` units from `first` on, carried side by side, into sums[0 ..]; false
// when a sum left the range on the way (the sums are then of no use).
template <int Units>
bool sumSideBySide(int first, const Terms& terms, Real* sums) {
#if ZORVANE_REAL48
  // Carried as doubles; a range error among them, or a result below the range, is left to
  // the units one by one.
  double carried[Units];
  for (int k = 0; k < Units; ++k) {
    carried[k] = SixByteReal::carried(state.activation[first + k].bits48());
  }
  std::uint64_t outOfRange = 0;
  for (int t = 0; t < terms.count; ++t) {
    const int i = terms.inputs[t];
    const double input = SixByteReal::carried(state.inputVector[i].bits48());
    for (int k = 0; k < Units; ++k) {
      carried[k] = SixByteReal::multiplyAddCarried(
          SixByteReal::carried(state.weights[first + k][i].bits48()), input, carried[k],
          outOfRange);
    }
  }
  for (int k = 0; k < Units; ++k) sums[k] = SixByteReal::fromCarried(carried[k]);
  return outOfRange == 0;
#else
  float carried[Units];
  for (int k = 0; k < Units; ++k) carried[k] = state.activation[first + k].value();
  for (int t = 0; t < terms.count; ++t) {
    const int i = terms.inputs[t];
    const float input = state.inputVector[i].value();
    for (int k = 0; k < Units; ++k) {
      carried[k] = multiplyAddStored(state.weights[first + k][i].value(), input, carried[k]);
    }
  }
  // A sum that leaves the range becomes an infinity and then stays an infinity or a NaN.
  bool inRange = true;
  for (int k = 0; k < Units; ++k) {
    inRange &= static_cast<bool>(std::isfinite(carried[k]));
    sums[k] = Single::fromFloat(carried[k]);
  }
  return inRange;
#endif
}

constexpr int kSideBySide = ZORVANE_REAL48 ? 4 : 8;

#if ZORVANE_REAL48
// A row of Reals carried as doubles, from index 1 on to values[0 ..], with zeros in the
// lanes after it: `count` of them, at most a row of the matrix.
struct CarriedRow {
  double values[kUnitCount + 8];

  void take(const OneBased<Real, kUnitCount>& reals, int count) {
    count = std::clamp(count, 0, kUnitCount);
    for (int k = 0; k < count; ++k) values[k] = SixByteReal::carried(reals[k + 1].bits48());
    for (int k = count; k < count + 8; ++k) values[k] = 0;
  }
  void store(OneBased<Real, kUnitCount>& reals, int count) const {
    count = std::clamp(count, 0, kUnitCount);
    for (int k = 0; k < count; ++k) reals[k + 1] = SixByteReal::fromCarried(values[k]);
  }
};

// The rows' lanes take at most a row of the matrix.
bool rowFitsTheLanes() { return state.inputCount >= 0 && state.inputCount <= kUnitCount; }

// learn on the current unit's row carried as doubles, from `inputs` and `row` as the state
// holds them, where the doubles give the same bits; else by the general operations in the
// same order. `row` then holds the unit's weights again. The row's terms are independent
// of one another and go side by side; the row sum then takes them in order.
void learnCarried(const CarriedRow& inputs, CarriedRow& row) {
  const int u = state.currentUnit;
  auto& weights = state.weights[u];
  const int count = state.inputCount;
  // The first product of every step's term is the same: it is formed once, in the type
  // the expression forms it in.
  const auto rate = Real(state.fired[u]) * state.learningRate;
  double weightSum = SixByteReal::carried(state.weightSum.bits48());
  const bool carried =
      rowFitsTheLanes() &&
      six_byte_carried::learnRowAndSumInRange(
          row.values, inputs.values, SixByteReal::carried(rate.bits48()), count, weightSum);
  if (carried) {
    state.weightSum = SixByteReal::fromCarried(weightSum);
  } else {
    for (int i = 1; i <= count; ++i) {
      weights[i] = rate * state.inputVector[i] + weights[i];
      state.weightSum = state.weightSum + weights[i];
    }
  }
  // A row summing to 0 (only with negative parameters) has no scale factor: it stays.
  if (state.weightSum == Real(0)) {
    if (carried) row.store(weights, count);
  } else {
    state.weightSum = state.normalization / state.weightSum;
    if (carried) {
      const CarriedRow learned = row;
      if (six_byte_carried::scaleRowInRange(
              row.values, SixByteReal::carried(state.weightSum.bits48()), count)) {
        row.store(weights, count);
        return;
      }
      learned.store(weights, count);
    }
    for (int i = 1; i <= count; ++i) weights[i] = weights[i] * state.weightSum;
  }
  if (!carried && rowFitsTheLanes()) row.take(weights, count);
}

#else
// A row of singles, from index 1 on to values[0 ..], for the rows' lanes (which the
// extended unit's own sums need not).
struct SingleRow {
  float values[kUnitCount];

  void take(const OneBased<Real, kUnitCount>& reals) {
    for (int k = 0; k < state.inputCount; ++k) values[k] = reals[k + 1].value();
  }
  void store(OneBased<Real, kUnitCount>& reals) const {
    for (int k = 0; k < state.inputCount; ++k) reals[k + 1] = Single::fromFloat(values[k]);
  }
};

bool rowInSingleLanes() {
  return !ZORVANE_HARDWARE_EXTENDED && state.inputCount > 0 && state.inputCount <= kUnitCount;
}

// The learning steps of the current unit's row where the rate is a single (a unit fires
// with 1, so it is the learning rate itself): each term as three singles, the same value as
// the expression in the Evaluation type. False where it is not: the caller then takes the
// general operations in the same order.
template <class Rate>
bool learnRow(const Rate& rate) {
  auto& weights = state.weights[state.currentUnit];
  const float singleRate = toFloat(rate);
  if (!(widen(singleRate) == rate)) return false;
  if (rowInSingleLanes()) {
    SingleRow row;
    SingleRow inputs;
    row.take(weights);
    inputs.take(state.inputVector);
    float weightSum = state.weightSum.value();
    if (soft_extended::learnRowStored(row.values, inputs.values, singleRate, state.inputCount,
                                      weightSum)) {
      row.store(weights);
      state.weightSum = Single::fromFloat(weightSum);
      return true;
    }
  }
  // The row sum also kept apart from the state, which every term writes, so that each term
  // waits on the sum before it, not on the sum's way through memory.
  float weightSum = state.weightSum.value();
  for (int i = 1; i <= state.inputCount; ++i) {
    const Single weight = Single::stored(
        multiplyAddStored(singleRate, state.inputVector[i].value(), weights[i].value()));
    weights[i] = weight;
    const Single sum = Single::stored(addStored(weightSum, weight.value()));
    state.weightSum = sum;
    weightSum = sum.value();
  }
  return true;
}

void scaleWeights() {
  auto& weights = state.weights[state.currentUnit];
  if (rowInSingleLanes()) {
    SingleRow row;
    row.take(weights);
    if (soft_extended::scaleRowStored(row.values, state.weightSum.value(), state.inputCount)) {
      row.store(weights);
      return;
    }
  }
  for (int i = 1; i <= state.inputCount; ++i) {
    weights[i] = Single::stored(multiplyStored(weights[i].value(), state.weightSum.value()));
  }
}
#endif

}  // namespace

bool accumulateInputs(int first, int last) {
  if (first < 1 || last > kUnitCount || state.inputCount > kUnitCount) return false;
  Terms nonZero;
  for (int i = 1; i <= state.inputCount; ++i) {
    if (!(state.inputVector[i] == Real(0))) {
      nonZero.inputs[nonZero.count++] = static_cast<std::int16_t>(i);
    }
  }
  Real sums[kUnitCount];
  bool inRange = true;
  int u = first;
  for (; u + kSideBySide - 1 <= last; u += kSideBySide) {
    inRange &= sumSideBySide<kSideBySide>(u, nonZero, sums + (u - first));
  }
  for (; u <= last; ++u) inRange &= sumSideBySide<1>(u, nonZero, sums + (u - first));
  if (!inRange) return false;
  for (u = first; u <= last; ++u) state.activation[u] = withSignOfZero(u, sums[u - first]);
  return true;
}

namespace {

#if ZORVANE_REAL48 || !ZORVANE_HARDWARE_EXTENDED
// In one pattern's cycles of Network 1 the inputs stay, and a unit's weights change only
// where it learns: the product of every term is formed once, carried as a double (the
// SixByteReal's rounded product, or the exact product of two singles), and formed again for
// a unit that learned. Each cycle's sums then take only the sums. (With the hardware's
// extended unit a term costs no more than reading a kept product would.)
#if ZORVANE_REAL48
// The weights of Network 1 carried as doubles while it runs, row by row as the state holds
// them; kept apart from the stack, which the page keeps small.
CarriedRow keptWeights[kUnitCount + 1];
#endif

class Network1Sums {
 public:
  Network1Sums() {
    usable_ = state.inputCount <= kUnitCount;
    if (!usable_) return;
    for (int i = 1; i <= state.inputCount; ++i) {
      if (!(state.inputVector[i] == Real(0))) inputs_[count_++] = static_cast<std::int16_t>(i);
    }
#if ZORVANE_REAL48
    inputsCarried_.take(state.inputVector, state.inputCount);
    for (int u = 1; u <= kUnitCount; ++u) keptWeights[u].take(state.weights[u], state.inputCount);
#endif
    for (int u = 1; u <= kUnitCount; ++u) form(u);
  }

  // learn, on the rows carried as doubles where the build has them.
  void learn() {
#if ZORVANE_REAL48
    if (usable_) {
      learnCarried(inputsCarried_, keptWeights[state.currentUnit]);
      return;
    }
#endif
    ::learn();
  }

  // The row's products, and whether its sums may take them (see accumulate).
  void form(int u) {
    if (!usable_) return;
#if ZORVANE_REAL48
    std::uint64_t outOfRange = 0;
    double magnitudes = 0;
    for (int t = 0; t < count_; ++t) {
      const int k = inputs_[t] - 1;
      const double product = SixByteReal::productCarried(
          keptWeights[u].values[k], inputsCarried_.values[k], outOfRange);
      products_[t][u] = product;
      const double magnitude = std::fabs(product);
      outOfRange |= static_cast<std::uint64_t>(magnitude != 0 && magnitude < kSmallestTerm);
      magnitudes += magnitude;
    }
    rowInRange_[u] = outOfRange == 0 && magnitudes < kLargestMagnitudes;
#else
    for (int t = 0; t < count_; ++t) {
      const int i = inputs_[t];
      products_[t][u] = static_cast<double>(state.weights[u][i].value()) *
                        static_cast<double>(state.inputVector[i].value());
    }
    rowInRange_[u] = true;
#endif
  }

  // accumulateInputs through the products, else as accumulateInputs forms them.
  bool accumulate(int first, int last) {
    return accumulateKept(first, last) || accumulateInputs(first, last);
  }

 private:
  static constexpr int kSideBySide = 8;
#if ZORVANE_REAL48
  using Sum = double;
  static constexpr double kSmallestTerm = 0x1p-88;
  static constexpr double kLargestMagnitudes = 0x1p124;

  // A unit's sum stays inside the range on every term when its products are no smaller
  // than 2^-88 (a difference of two such, or of one and a smaller sum, is 0 or at least
  // 2^-128) and its start and its products' magnitudes are each below 2^124 (every rounding
  // adds less than 2^-39 of a sum's magnitude): the sums then need no range test.
  static bool startsInRange(const Real& activation) {
    // Below 2^124 where the exponent byte is at most 252: a value lies below 2^(byte - 128).
    constexpr std::uint64_t kLargestStartByte = 128 + 124;
    return (activation.bits48() & 0xFF) <= kLargestStartByte;
  }
  static Sum start(const Real& activation) { return SixByteReal::carried(activation.bits48()); }
  static Real stored(Sum sum) { return SixByteReal::fromCarried(sum); }
#else
  using Sum = float;
  static bool startsInRange(const Real& /*activation*/) { return true; }
  static Sum start(const Real& activation) { return activation.value(); }
  static Real stored(Sum sum) { return Single::fromFloat(sum); }
#endif

  bool accumulateKept(int first, int last) {
    if (!usable_ || first < 1 || last > kUnitCount) return false;
    for (int u = first; u <= last; ++u) {
      if (!rowInRange_[u] || !startsInRange(state.activation[u])) return false;
    }
    Sum sums[kUnitCount + 1];
    for (int u = first; u <= last; ++u) sums[u] = start(state.activation[u]);
    int u = first;
    const int units = (last - u + 1) / kSideBySide * kSideBySide;
#if ZORVANE_REAL48
    six_byte_carried::sumEightsInRange(sums + u, &products_[0][u], kUnitCount + 1, count_, units);
    u += units;
#else
    if (vectorLanesInUse()) {
      if (!soft_extended::sumProductsStored(sums + u, &products_[0][u], kUnitCount + 1, count_,
                                            units)) {
        return false;
      }
      u += units;
    }
#endif
    for (; u + kSideBySide - 1 <= last; u += kSideBySide) sumSideBySide<kSideBySide>(u, sums);
    for (; u <= last; ++u) sumSideBySide<1>(u, sums);
#if !ZORVANE_REAL48
    // A sum that leaves the range becomes an infinity and then stays an infinity or a NaN.
    for (u = first; u <= last; ++u) {
      if (!std::isfinite(sums[u])) return false;
    }
#endif
    for (u = first; u <= last; ++u) state.activation[u] = withSignOfZero(u, stored(sums[u]));
    return true;
  }

  // The sums of `Units` units from `first` on, one lane at a time, side by side.
  template <int Units>
  void sumSideBySide(int first, Sum* sums) const {
    for (int t = 0; t < count_; ++t) {
      for (int u = first; u < first + Units; ++u) {
#if ZORVANE_REAL48
        sums[u] = SixByteReal::sumCarriedInRange(products_[t][u], sums[u]);
#else
        const int i = inputs_[t];
        sums[u] = soft_extended::addProductStored(products_[t][u], state.weights[u][i].value(),
                                                  state.inputVector[i].value(), sums[u]);
#endif
      }
    }
  }

  bool usable_ = false;
  int count_ = 0;
#if ZORVANE_REAL48
  CarriedRow inputsCarried_;
#endif
  std::int16_t inputs_[kUnitCount] = {};
  double products_[kUnitCount][kUnitCount + 1];  // [term][unit]
  bool rowInRange_[kUnitCount + 1] = {};
};

#else
class Network1Sums {
 public:
  static bool accumulate(int first, int last) { return accumulateInputs(first, last); }
  static void learn() { ::learn(); }
  static void form(int /*unit*/) {}
};
#endif

}  // namespace

void runNetwork1() {
  Network1Sums products;
  countFromTo(state.cycle, 1, state.net1Cycles, [&products] {
    evaluateUnits(products.accumulate(1, state.net1UnitCount));
    countFromTo(state.currentUnit, 1, state.net1UnitCount, [&products] {
      if (handleFiredUnit([&products] { products.learn(); })) products.form(state.currentUnit);
    });
    networkDisplay.hiddenBars();
  });
}

void accumulateInput() {
  // The running sum is rounded to Real after every term, as the element would be; kept
  // local, it need not go through the array on every term.
  state.activation[state.currentUnit] = sumOfEveryTerm(state.currentUnit);
}

void testFiring() {
  const int u = state.currentUnit;
  if (reachesThreshold(state.activation[u])) {
    state.fired[u] = 1;
    state.fireCount[u] = static_cast<std::int16_t>(state.fireCount[u] + 1);
    state.sumFirings = static_cast<std::int16_t>(state.sumFirings + 1);
  } else {
    state.fired[u] = 0;
  }
}

namespace {

// `each` for every unit of the window but the winner, in window order, the loop's cell and
// unit in the state as it goes.
template <class Each>
void forEveryNeighbour(Each&& each) {
  const int u = state.currentUnit;
  for (int c = state.startCol; c <= state.endCol; ++c) {
    for (int r = state.startRow; r <= state.endRow; ++r) {
      state.loopCol = static_cast<std::int16_t>(c);
      state.loopRow = static_cast<std::int16_t>(r);
      cellToUnit();
      const int n = state.flatIndex;
      if (n != u) each(n);
    }
  }
}

// The window's differences side by side, where all of them stay inside the range: they are
// independent of one another, and a range error among them is left to the units one by one.
bool inhibitedSideBySide() {
#if ZORVANE_REAL48
  std::int16_t neighbours[kUnitCount];
  double values[kUnitCount + 8];
  int count = 0;
  forEveryNeighbour([&](int n) {
    neighbours[count] = static_cast<std::int16_t>(n);
    values[count++] = SixByteReal::carried(state.activation[n].bits48());
  });
  std::fill(values + count, values + count + 8, 0.0);  // the lanes after them
  if (!six_byte_carried::differencesInRange(
          values, SixByteReal::carried(state.inhibition.bits48()), count)) {
    return false;
  }
  for (int k = 0; k < count; ++k) {
    state.activation[neighbours[k]] = SixByteReal::fromCarried(values[k]);
    state.fired[neighbours[k]] = 0;
  }
  return true;
#else
  return false;
#endif
}

}  // namespace

void inhibitNeighbours() {
  state.unitIndex = state.currentUnit;
  unitToCell();
  state.winnerGrid[state.unitRow][state.unitCol] = 1;
  state.startCol = windowBound(state.unitCol, -state.neighbourX);
  state.endCol = windowBound(state.unitCol, state.neighbourX);
  state.startRow = windowBound(state.unitRow, -state.neighbourY);
  state.endRow = windowBound(state.unitRow, state.neighbourY);
  if (inhibitedSideBySide()) return;
  forEveryNeighbour([](int n) {
    state.activation[n] = difference(state.activation[n], state.inhibition);
    state.fired[n] = 0;
  });
}

void learn() {
  const int u = state.currentUnit;
#if ZORVANE_REAL48
  CarriedRow inputs;
  CarriedRow row;
  if (rowFitsTheLanes()) {
    inputs.take(state.inputVector, state.inputCount);
    row.take(state.weights[u], state.inputCount);
  }
  learnCarried(inputs, row);
#else
  // The first product of every step's term is the same: it is formed once, in the type
  // the expression forms it in.
  const auto rate = Real(state.fired[u]) * state.learningRate;
  if (!learnRow(rate)) {
    for (int i = 1; i <= state.inputCount; ++i) {
      state.weights[u][i] = rate * state.inputVector[i] + state.weights[u][i];
      state.weightSum = state.weightSum + state.weights[u][i];
    }
  }
  // A row summing to 0 (only with negative parameters) has no scale factor: it stays.
  if (state.weightSum == Real(0)) return;
  state.weightSum = state.normalization / state.weightSum;
  scaleWeights();
#endif
}
