// Network 1: accumulation, firing, the inhibition window, learning and whole runs.
#include "core/competitive_layer.h"

#include <array>
#include <cmath>
#include <random>

#include "core/normalisation.h"
#include "core/random_weights.h"
#include "core_test_support.h"
#include "every_vector_width.h"

namespace {

class CompetitiveLayerTest : public CoreTest {
 protected:
  // Random start weights with a zero input: cycles then change no activation by
  // accumulation, so preset activations decide who fires.
  void startWeightsWithoutInput() {
    initRandomWeights();
    for (int k = 1; k <= kUnitCount; ++k) state.inputVector[k] = Real(0.0);
  }

  // The pattern normalised into inputVector and the start weights restored, as the
  // passes prepare each pattern.
  void prepare(const char* const (&rows)[kSheetSide]) {
    initRandomWeights();
    clearUnits();
    clearGrids();
    state.sumFirings = 0;
    setPattern(rows);
    normaliseInput();
    restoreWeights();
  }
};

// What `steps` leave from the state as it is: the state and the range errors counted. The
// state is then set back, so that the way under test starts from the same place.
struct Reference {
  NetworkState state;
  int rangeErrors;
};
template <class Steps>
Reference referenceOf(Steps&& steps) {
  const NetworkState start = state;
  rangeErrors = 0;
  steps();
  Reference reference{state, rangeErrors};
  state = start;
  rangeErrors = 0;
  return reference;
}

constexpr const char* kLetterA[kSheetSide] = {"00111100", "01000010", "10000001", "10000001",
                                              "11111111", "10000001", "10000001", "10000001"};

TEST_F(CompetitiveLayerTest, AccumulateAddsTheWeightedInputToTheActivation) {
  state.currentUnit = 5;
  state.activation[5] = Real(0.25);
  state.weights[5][1] = Real(0.5);
  state.inputVector[1] = Real(0.5);
  state.weights[5][64] = Real(2.0);
  state.inputVector[64] = Real(0.125);
  state.weights[6][1] = Real(100.0);  // another unit's row is not read
  accumulateInput();
  EXPECT_EQ(valueOf(state.activation[5]), 0.75L);
  accumulateInput();
  EXPECT_EQ(valueOf(state.activation[5]), 1.25L);
  EXPECT_EQ(valueOf(state.activation[6]), 0.0L);
}

// A product just above 2^-24 whose single-precision rounding is exactly 2^-24: added to 1
// in one expression it rounds up in zorvane (1 + 2^-23); had the product been stored
// first, the sum would be a tie and round to even, 1. zorvane48 keeps 1 + 2^-24.
constexpr double kJustOverOneWeight = 1.0 + 0x1p-11;
constexpr double kJustOverInput = 0x1p-24 * (1.0 - 0x1p-11 + 0x1p-22);
#if ZORVANE_REAL48
constexpr long double kOnePlusTerm = 1.0L + 0x1p-24L;
#else
constexpr long double kOnePlusTerm = 1.0L + 0x1p-23L;
#endif

TEST_F(CompetitiveLayerTest, ActivationTermIsRoundedOnlyWhenStored) {
  state.currentUnit = 3;
  state.activation[3] = Real(1.0);
  state.weights[3][40] = Real(kJustOverOneWeight);
  state.inputVector[40] = Real(kJustOverInput);
  accumulateInput();
  EXPECT_EQ(valueOf(state.activation[3]), kOnePlusTerm);
}

// The same numbers in the learning step: the new weight is kOnePlusTerm, seen in the
// row's scale factor 1 / kOnePlusTerm.
TEST_F(CompetitiveLayerTest, LearningStepIsRoundedOnlyWhenStored) {
  state.currentUnit = 3;
  state.fired[3] = 1;
  state.learningRate = Real(kJustOverOneWeight);
  state.inputVector[40] = Real(kJustOverInput);
  state.weights[3][40] = Real(1.0);
  state.weightSum = Real(0.0);
  learn();
#if ZORVANE_REAL48
  EXPECT_EQ(valueOf(state.weightSum), 1.0L - 0x1p-24L);
#else
  EXPECT_EQ(valueOf(state.weightSum), 1.0L - 0x1p-23L);
#endif
}

// The sums of many units at once come out as unit by unit, in the blocks and in the units
// left after them, and with a term rounded only when it is stored (unit 3).
TEST_F(CompetitiveLayerTest, SumsOfManyUnitsAtOnceEqualTheSumsOneByOne) {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  for (int u = 1; u <= kUnitCount; ++u) {
    state.activation[u] = Real(value(random));
    state.inputVector[u] = Real(value(random));
    for (int i = 1; i <= kUnitCount; ++i) state.weights[u][i] = Real(value(random));
  }
  for (int i = 1; i <= kUnitCount; ++i) state.weights[3][i] = Real(0.0);
  state.activation[3] = Real(1.0);
  state.weights[3][40] = Real(kJustOverOneWeight);
  state.inputVector[40] = Real(kJustOverInput);

  const auto before = state.activation;
  const bool atOnce = accumulateInputs(2, 62);
  const auto together = state.activation;
  state.activation = before;
  for (int u = 2; u <= 62; ++u) {
    state.currentUnit = static_cast<std::int16_t>(u);
    accumulateInput();
  }
#if !ZORVANE_REAL48
  EXPECT_TRUE(atOnce);
  EXPECT_EQ(valueOf(together[3]), kOnePlusTerm);
#endif
  for (int u = 1; u <= kUnitCount; ++u) {
    EXPECT_EQ(valueOf(together[u]), valueOf(atOnce ? state.activation[u] : before[u]))
        << "unit " << u;
  }
  EXPECT_EQ(valueOf(together[1]), valueOf(before[1]));
  EXPECT_EQ(valueOf(together[63]), valueOf(before[63]));
}

// The sums formed at every vector width of the machine.
class CompetitiveLayerAtEveryWidth : public CompetitiveLayerTest,
                                     public ::testing::WithParamInterface<VectorWidth> {};
ZORVANE_AT_EVERY_VECTOR_WIDTH(CompetitiveLayerAtEveryWidth);

// A zero sum keeps the sign the units one by one give it, whichever way the sums are formed:
// a tiny negative product below the range stores -0, and a later zero input's term turns it
// back into +0 with a non-negative weight; a start of -0 stays only where every term is -0.
// The activation bits are compared, not the values.
TEST_P(CompetitiveLayerAtEveryWidth, ZeroSumsCarryTheSignOfTheUnitsOneByOne) {
  const ScopedVectorWidth width(GetParam());
  struct Case {
    const char* name;
    double start, firstInput, firstWeight, otherWeights;
  };
  const Case cases[] = {
      {"a tiny negative product, then non-negative weights", 0.0, 0x1p-80, -0x1p-80, 0.5},
      {"a tiny negative product, then negative weights", 0.0, 0x1p-80, -0x1p-80, -0.5},
      {"a start of -0 and no nonzero input", -0.0, 0.0, 0.5, 0.5},
      {"a start of -0 and negative weights only", -0.0, 0.0, -0.5, -0.5},
      {"a start of -0 and a tiny negative product", -0.0, 0x1p-80, -0x1p-80, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int u = 1; u <= kUnitCount; ++u) {
      state.activation[u] = Real(c.start);
      state.inputVector[u] = Real(u == 1 ? c.firstInput : 0.0);
      for (int i = 1; i <= kUnitCount; ++i) {
        state.weights[u][i] = Real(i == 1 ? c.firstWeight : c.otherWeights);
      }
    }
    const NetworkState start = state;
    for (int u = 1; u <= kUnitCount; ++u) {
      state.currentUnit = static_cast<std::int16_t>(u);
      accumulateInput();
    }
    const auto oneByOne = state.activation;
    // At once in blocks and the units after them, and through the kept products of a cycle.
    state = start;
    const bool atOnce = accumulateInputs(2, 62);
    const auto together = state.activation;
    state = start;
    state.net1Cycles = 1;
    runNetwork1();
    for (int u = 1; u <= kUnitCount; ++u) {
      if (atOnce && u >= 2 && u <= 62) {
        ASSERT_EQ(bitsOf(together[u]), bitsOf(oneByOne[u])) << "at once, unit " << u;
      }
      ASSERT_EQ(bitsOf(state.activation[u]), bitsOf(oneByOne[u])) << "in a cycle, unit " << u;
    }
  }
}

// Network 1's cycles in their plain order, one unit after another: the reference of what
// runNetwork1 does however it forms its sums.
void runNetwork1UnitByUnit() {
  for (state.cycle = 1; state.cycle <= state.net1Cycles; ++state.cycle) {
    for (state.currentUnit = 1; state.currentUnit <= state.net1UnitCount; ++state.currentUnit) {
      accumulateInput();
      testFiring();
    }
    for (state.currentUnit = 1; state.currentUnit <= state.net1UnitCount; ++state.currentUnit) {
      const int u = state.currentUnit;
      if (state.fired[u] != 1) continue;
      inhibitNeighbours();
      state.activation[u] = Real(0);
      state.weightSum = Real(0);
      learn();
      state.fired[u] = 0;
    }
  }
}

// Whole runs of Network 1 end as the plain order ends them: with units that learn (whose
// sums must then take their new weights), in blocks of eight units and in the units after
// them, with products too small for the fast sums, whose cancelling sums pass below the
// range and become 0, with sums that leave the top of the range (each range error
// reported, the sum kept at the largest value), with starts near the top that products
// small enough for the fast sums carry past it, and with mixed signs.
TEST_P(CompetitiveLayerAtEveryWidth, RunsEndAsTheUnitsOneByOne) {
  const ScopedVectorWidth width(GetParam());
  enum class Weights { learning, fewerUnits, tiny, large, largeStarts, mixed };
  for (const Weights kind : {Weights::learning, Weights::fewerUnits, Weights::tiny,
                             Weights::large, Weights::largeStarts, Weights::mixed}) {
    SCOPED_TRACE(static_cast<int>(kind));
    prepare(kLetterA);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int u = 1; u <= kUnitCount; ++u) {
      for (int i = 1; i <= kUnitCount; ++i) {
        const double w = unit(random);
        switch (kind) {
          case Weights::learning:
          case Weights::fewerUnits: state.weights[u][i] = Real(w); break;
          case Weights::tiny: state.weights[u][i] = Real(std::ldexp(w, -98)); break;
          case Weights::large: state.weights[u][i] = Real(std::ldexp(w, 125)); break;
          case Weights::largeStarts: state.weights[u][i] = Real(std::ldexp(w, 118)); break;
          case Weights::mixed: state.weights[u][i] = Real(w - 0.45); break;
        }
      }
    }
    if (kind == Weights::tiny) {
      // Products of about 2^-100, and starts that the first product cancels to about 2^-130,
      // below the range.
      int first = 1;
      while (state.inputVector[first] == Real(0)) ++first;
      for (int u = 1; u <= kUnitCount; ++u) {
        state.activation[u] =
            Real(0) - state.weights[u][first] * state.inputVector[first] * Real(1.0 + 0x1p-30);
      }
    }
    if (kind == Weights::largeStarts) {
      for (int u = 1; u <= kUnitCount; ++u) {
        state.activation[u] =
            Real(u % 2 == 0 ? std::ldexp(1.0 - 0x1p-30, 127) : std::ldexp(unit(random), 120));
      }
    }
    state.net1Cycles = 6;
    // Units left over after the blocks of eight.
    if (kind == Weights::fewerUnits) state.net1UnitCount = 61;
    const NetworkState start = state;
    rangeErrors = 0;
    runNetwork1UnitByUnit();
    const NetworkState expected = state;
    const int expectedRangeErrors = rangeErrors;
    state = start;
    rangeErrors = 0;
    runNetwork1();
    EXPECT_EQ(rangeErrors, expectedRangeErrors);
    if (kind == Weights::large || (ZORVANE_REAL48 && kind == Weights::largeStarts)) {
      EXPECT_GT(rangeErrors, 0);
    }
    if (kind == Weights::learning || kind == Weights::fewerUnits) {
      EXPECT_GT(state.sumFirings, 0);
    }
    EXPECT_EQ(state.sumFirings, expected.sumFirings);
    for (int u = 1; u <= kUnitCount; ++u) {
      ASSERT_EQ(valueOf(state.activation[u]), valueOf(expected.activation[u])) << "unit " << u;
      ASSERT_EQ(state.fireCount[u], expected.fireCount[u]) << "unit " << u;
      for (int i = 1; i <= kUnitCount; ++i) {
        ASSERT_EQ(valueOf(state.weights[u][i]), valueOf(expected.weights[u][i]))
            << "unit " << u << " input " << i;
      }
    }
  }
}

// What the screen had when the range error stopped the program: the meters drawn up to it.
struct RangeStop {
  int cycle;
  int unit;
  int meters;
  int hiddenBars;
};
void stopAtRangeError(int) {
  throw RangeStop{state.cycle, state.currentUnit, displayCalls.network1Meter,
                  displayCalls.hiddenBars};
}

// A sum that leaves the range stops the Run at its own unit, in its own cycle, with the
// meters of the units before it drawn and the units after it not yet summed.
TEST_F(CompetitiveLayerTest, RangeErrorStopsAtTheUnitWhoseSumLeavesTheRange) {
  // Twice this leaves the range of the build's Real, once does not.
#if ZORVANE_REAL48
  const Real large = Real(-1e38);
#else
  const Real large = Real(-2e38);
  Single::setRangeHandler(stopAtRangeError);
#endif
  SixByteReal::setRangeHandler(stopAtRangeError);
  for (int u = 1; u <= kUnitCount; ++u) {
    state.inputVector[u] = Real(1.0);
    for (int i = 1; i <= kUnitCount; ++i) state.weights[u][i] = Real(0.001);
  }
  state.weights[37][20] = large;
  state.net1Cycles = 3;
  RangeStop stop{};
  try {
    runNetwork1();
    FAIL() << "no range error";
  } catch (const RangeStop& caught) {
    stop = caught;
  }
  EXPECT_EQ(stop.cycle, 2);
  EXPECT_EQ(stop.unit, 37);
  EXPECT_EQ(stop.meters, kUnitCount + 36);
  EXPECT_EQ(stop.hiddenBars, 1);
  // Unit 36 has its second cycle's sum, unit 37 and those after it their first.
  EXPECT_GT(valueOf(state.activation[36]), 0.12L);
  EXPECT_LT(valueOf(state.activation[36]), 0.13L);
  EXPECT_LT(valueOf(state.activation[37]), -1e37L);
  EXPECT_GT(valueOf(state.activation[38]), 0.06L);
  EXPECT_LT(valueOf(state.activation[38]), 0.07L);
}

TEST_F(CompetitiveLayerTest, FiringThresholdIsOneInclusive) {
  struct Case {
    double activation;
    bool fires;
  };
  const Case cases[] = {{1.0, true},  {1.5, true},   {0.99999994, false},
                        {0.0, false}, {-3.0, false}, {40.0, true}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.activation);
    state.currentUnit = 9;
    state.activation[9] = Real(tc.activation);
    state.fired[9] = 1;  // a mark left over must be cleared by a unit below the threshold
    state.fireCount[9] = 4;
    state.sumFirings = 10;
    testFiring();
    EXPECT_EQ(state.fired[9], tc.fires ? 1 : 0);
    EXPECT_EQ(state.fireCount[9], tc.fires ? 5 : 4);
    EXPECT_EQ(state.sumFirings, tc.fires ? 11 : 10);
  }
#if ZORVANE_REAL48
  // Values about 1 of both signs, their fractions random, zeros of both signs, the ends of
  // the range: each fires where the operators find it no smaller than 1.
  std::mt19937_64 random(3);
  const Real one = Real(1.0);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t word = random() & 0xFFFFFFFFFFFF;
    const std::uint64_t exponentByte = i % 4 == 0 ? word & 0xFF : 126 + word % 6;
    word = (word & ~std::uint64_t{0xFF}) | (i % 50 == 0 ? 0 : exponentByte);
    state.currentUnit = 9;
    state.activation[9] = Real::fromBits48(word);
    testFiring();
    ASSERT_EQ(state.fired[9], state.activation[9] >= one ? 1 : 0) << std::hex << word;
  }
#endif
}

// Units 3, 5 and 11 reach the threshold in one cycle and unit 2 stands at 0.5, with the
// default window (one column, six rows). Unit 3 learns and takes unit 11 out; unit 5,
// two columns away, learns too; column 4 lies in both windows and loses twice.
TEST_F(CompetitiveLayerTest, InhibitionExampleWithTheDefaults) {
  startWeightsWithoutInput();
  state.activation[3] = Real(1.0);
  state.activation[5] = Real(1.0);
  state.activation[11] = Real(1.0);
  state.activation[2] = Real(0.5);
  state.net1Cycles = 1;
  runNetwork1();

  // How many learning windows cover each cell: columns 2-4 and 4-6, rows 1-7.
  // clang-format off
  const int windows[kSheetSide][kSheetSide] = {
      {0, 1, 0, 2, 0, 1, 0, 0},
      {0, 1, 1, 2, 1, 1, 0, 0},
      {0, 1, 1, 2, 1, 1, 0, 0},
      {0, 1, 1, 2, 1, 1, 0, 0},
      {0, 1, 1, 2, 1, 1, 0, 0},
      {0, 1, 1, 2, 1, 1, 0, 0},
      {0, 1, 1, 2, 1, 1, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0}};
  // clang-format on
  for (int n = 1; n <= kUnitCount; ++n) {
    const int r = (n - 1) / 8 + 1;
    const int c = (n - 1) % 8 + 1;
    Real expected = n == 2 ? Real(0.5) : n == 11 ? Real(1.0) : Real(0.0);
    for (int k = 0; k < windows[r - 1][c - 1]; ++k) expected = expected - state.inhibition;
    EXPECT_EQ(valueOf(state.activation[n]), valueOf(expected)) << "unit " << n;
    EXPECT_EQ(state.fired[n], 0) << "unit " << n;
    EXPECT_EQ(state.winnerGrid[r][c], n == 3 || n == 5 ? 1 : 0) << "unit " << n;
    EXPECT_EQ(state.fireCount[n], n == 3 || n == 5 || n == 11 ? 1 : 0) << "unit " << n;
    // Only the learners' rows change (rescaled, with a zero input).
    if (n != 3 && n != 5) {
      EXPECT_TRUE(rowEquals(state.weights, state.initialWeights, n)) << "unit " << n;
    }
  }
  EXPECT_NEAR(valueOf(state.activation[2]), -0.4L, 1e-6L);
  EXPECT_EQ(state.sumFirings, 3);
}

// Each inhibited activation is the operators' difference to the bit, zero signs and range
// errors included: random activations and inhibitions, each near the other (halfway
// differences), zeros of both signs, differences beyond the top of the range, and
// activations half the inhibition's last place from 0, by a little less or more, whose
// differences a double rounds to a halfway point.
TEST_P(CompetitiveLayerAtEveryWidth, InhibitionIsTheOperatorsDifference) {
  const ScopedVectorWidth width(GetParam());
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> places(0, 40);
  state.neighbourX = 8;
  state.neighbourY = 8;
#if ZORVANE_REAL48
  constexpr int kTop = 126;
#else
  constexpr int kTop = 127;
#endif
  constexpr int kSignificantBits = ZORVANE_REAL48 ? 40 : 24;
  int rowsWithRangeErrors = 0;
  for (int trial = 0; trial < 375; ++trial) {
    SCOPED_TRACE(trial);
    const int kind = trial % 5;
    const double inhibition = kind == 3 ? std::ldexp(1.0, kTop) : unit(random);
    state.inhibition = Real(inhibition);
    const double stored = static_cast<double>(valueOf(state.inhibition));
    const double halfAPlace = std::ldexp(1.0, std::ilogb(stored) - kSignificantBits);
    for (int n = 1; n <= kUnitCount; ++n) {
      double a = unit(random);
      if (kind == 1) a = inhibition * (1.0 + std::ldexp(unit(random), -places(random)));
      if (kind == 2) a = n % 3 == 0 ? 0.0 : n % 3 == 1 ? -0.0 : std::ldexp(a, -places(random));
      if (kind == 3) a = -std::ldexp(1.0 + unit(random), kTop);
      if (kind == 4) {
        const double less = halfAPlace * (1 - std::ldexp(1.0, -kSignificantBits));
        const double more = halfAPlace * (1 + std::ldexp(1.0, 1 - kSignificantBits));
        a = n % 2 == 0 ? -std::copysign(less, stored) : std::copysign(more, stored);
      }
      state.activation[n] = Real(a);
    }
    state.currentUnit = static_cast<std::int16_t>(1 + trial % kUnitCount);
    const Reference expected = referenceOf([] {
      for (int n = 1; n <= kUnitCount; ++n) {
        if (n != state.currentUnit) state.activation[n] = state.activation[n] - state.inhibition;
      }
    });
    rowsWithRangeErrors += expected.rangeErrors > 0 ? 1 : 0;
    inhibitNeighbours();
    ASSERT_EQ(rangeErrors, expected.rangeErrors);
    for (int n = 1; n <= kUnitCount; ++n) {
      ASSERT_EQ(bitsOf(state.activation[n]), bitsOf(expected.state.activation[n])) << "unit " << n;
    }
  }
  EXPECT_GT(rowsWithRangeErrors, 20);
}

TEST_F(CompetitiveLayerTest, InhibitionWindowIsCutAtTheSheetAndNeverWraps) {
  struct Case {
    const char* name;
    int unit;
    int neighbourX, neighbourY;
    int startCol, endCol, startRow, endRow;
    int inhibited;
  };
  const Case cases[] = {
      {"defaults, middle", 28, 1, 6, 3, 5, 1, 8, 23},
      {"no distance", 28, 0, 0, 4, 4, 4, 4, 0},
      {"negative columns", 28, -1, 6, 5, 3, 1, 8, 0},
      {"negative rows", 28, 2, -3, 2, 6, 7, 1, 0},
      {"seven", 1, 7, 7, 1, 8, 1, 8, 63},
      {"largest distance", 37, 32767, 32767, 1, 8, 1, 8, 63},
      {"most negative distance", 37, -32768, -32768, 8, 1, 8, 1, 0},
      {"top left corner", 1, 1, 1, 1, 2, 1, 2, 3},
      {"bottom right corner", 64, 1, 1, 7, 8, 7, 8, 3},
      {"right edge", 8, 2, 0, 6, 8, 1, 1, 2},
      {"left edge", 9, 1, 0, 1, 2, 2, 2, 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    clearUnits();
    clearGrids();
    for (int n = 1; n <= kUnitCount; ++n) state.fired[n] = 1;
    state.inhibition = Real(0.5);
    state.neighbourX = static_cast<std::int16_t>(tc.neighbourX);
    state.neighbourY = static_cast<std::int16_t>(tc.neighbourY);
    state.currentUnit = static_cast<std::int16_t>(tc.unit);
    inhibitNeighbours();
    EXPECT_EQ(state.startCol, tc.startCol);
    EXPECT_EQ(state.endCol, tc.endCol);
    EXPECT_EQ(state.startRow, tc.startRow);
    EXPECT_EQ(state.endRow, tc.endRow);
    int inhibited = 0;
    for (int n = 1; n <= kUnitCount; ++n) {
      const int r = (n - 1) / 8 + 1;
      const int c = (n - 1) % 8 + 1;
      const bool inWindow =
          n != tc.unit && c >= tc.startCol && c <= tc.endCol && r >= tc.startRow && r <= tc.endRow;
      EXPECT_EQ(valueOf(state.activation[n]), inWindow ? -0.5L : 0.0L) << "unit " << n;
      EXPECT_EQ(state.fired[n], inWindow ? 0 : 1) << "unit " << n;
      if (inWindow) ++inhibited;
      EXPECT_EQ(state.winnerGrid[r][c], n == tc.unit ? 1 : 0) << "unit " << n;
    }
    EXPECT_EQ(inhibited, tc.inhibited);
  }
}

// With no window every unit at the threshold learns; with a window over the whole sheet
// only the lowest one does.
TEST_F(CompetitiveLayerTest, WindowSizeDecidesHowManyUnitsLearnInOneCycle) {
  struct Case {
    const char* name;
    int distance;
    std::array<int, 4> learners;
  };
  const Case cases[] = {{"no window", 0, {10, 20, 30, 64}},
                        {"negative window", -2, {10, 20, 30, 64}},
                        {"whole sheet", 7, {10, 0, 0, 0}},
                        {"largest window", 32767, {10, 0, 0, 0}}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    startWeightsWithoutInput();
    clearUnits();
    clearGrids();
    state.sumFirings = 0;
    for (int n : {10, 20, 30, 64}) state.activation[n] = Real(1.0);
    state.neighbourX = static_cast<std::int16_t>(tc.distance);
    state.neighbourY = static_cast<std::int16_t>(tc.distance);
    state.net1Cycles = 1;
    runNetwork1();
    for (int n = 1; n <= kUnitCount; ++n) {
      bool learner = false;
      for (int l : tc.learners) learner = learner || l == n;
      EXPECT_EQ(state.winnerGrid[(n - 1) / 8 + 1][(n - 1) % 8 + 1], learner ? 1 : 0)
          << "unit " << n;
    }
    EXPECT_EQ(state.sumFirings, 4);
  }
}

TEST_F(CompetitiveLayerTest, LearnMovesTheRowTowardsTheInputAndRescalesIt) {
  prepare(kLetterA);
  state.currentUnit = 20;
  state.fired[20] = 1;
  state.weightSum = Real(0.0);
  learn();
  // Input sum 8 (eight non-empty rows): each weight becomes (w + 0.1 x) / (1 + 0.8).
  long double sum = 0;
  for (int i = 1; i <= kUnitCount; ++i) {
    const long double expected =
        (valueOf(state.initialWeights[20][i]) + 0.1L * valueOf(state.inputVector[i])) / 1.8L;
    EXPECT_NEAR(valueOf(state.weights[20][i]), expected, 1e-7L) << "input " << i;
    sum += valueOf(state.weights[20][i]);
  }
  EXPECT_NEAR(sum, 1.0L, 1e-6L);
  EXPECT_NEAR(valueOf(state.weightSum), 1.0L / 1.8L, 1e-6L);  // the scale factor
  for (int u = 1; u <= kUnitCount; ++u) {
    if (u != 20) {
      EXPECT_TRUE(rowEquals(state.weights, state.initialWeights, u)) << "unit " << u;
    }
  }
}

// A learning step as the general operations take it, term by term in input order.
void learnByTheOperators() {
  const int u = state.currentUnit;
  const auto rate = Real(state.fired[u]) * state.learningRate;
  for (int i = 1; i <= state.inputCount; ++i) {
    state.weights[u][i] = rate * state.inputVector[i] + state.weights[u][i];
    state.weightSum = state.weightSum + state.weights[u][i];
  }
  if (state.weightSum == Real(0)) return;
  state.weightSum = state.normalization / state.weightSum;
  for (int i = 1; i <= state.inputCount; ++i) {
    state.weights[u][i] = state.weights[u][i] * state.weightSum;
  }
}

// learn gives every bit of the operators, range errors included: on a Run's rows, on rows
// whose terms lie a few places apart (sums halfway in a double), and on rows whose sums
// or products leave the top of the range or pass below its bottom, with every input count.
TEST_P(CompetitiveLayerAtEveryWidth, LearningIsTheOperatorsTermByTerm) {
  const ScopedVectorWidth width(GetParam());
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> places(0, 20);
  enum class Row { run, nearby, top, bottom };
  int rowsWithRangeErrors = 0;
  for (int r = 0; r < 400; ++r) {
    const Row kind = static_cast<Row>(r % 4);
    SCOPED_TRACE(r);
    prepare(kLetterA);
    state.currentUnit = 1 + r % kUnitCount;
    state.fired[state.currentUnit] = 1;
    state.inputCount = static_cast<std::int16_t>(r % 7 == 0 ? 1 + r % kUnitCount : kUnitCount);
    // At the top, weights and products whose sums pass the largest value; at the bottom, a
    // tiny rate and every other weight nearly cancelling its product, below the smallest
    // value, the row sum kept inside the range by the others.
#if ZORVANE_REAL48
    constexpr int kTop = 127;
#else
    constexpr int kTop = 128;
#endif
    if (kind == Row::top) state.learningRate = Real(std::ldexp(unit(random), kTop - 1));
    if (kind == Row::bottom) state.learningRate = Real(std::ldexp(1.0 + unit(random), -118));
    const double rate = static_cast<double>(valueOf(state.learningRate));
    for (int i = 1; i <= kUnitCount; ++i) {
      const double input = static_cast<double>(valueOf(state.inputVector[i]));
      double w = unit(random);
      if (kind == Row::nearby) w = std::ldexp(rate * input, -places(random));
      if (kind == Row::top) w = std::ldexp(w, kTop);
      if (kind == Row::bottom && i % 2 == 1) w = -rate * input * (1.0 + std::ldexp(w, -30));
      state.weights[state.currentUnit][i] = Real(w);
    }
    state.weightSum = Real(0);
    const Reference expected = referenceOf(learnByTheOperators);
    rowsWithRangeErrors += expected.rangeErrors > 0 ? 1 : 0;
    learn();
    ASSERT_EQ(rangeErrors, expected.rangeErrors);
    ASSERT_EQ(bitsOf(state.weightSum), bitsOf(expected.state.weightSum));
    for (int i = 1; i <= kUnitCount; ++i) {
      ASSERT_EQ(bitsOf(state.weights[state.currentUnit][i]),
                bitsOf(expected.state.weights[state.currentUnit][i]))
          << "input " << i;
    }
  }
  EXPECT_GT(rowsWithRangeErrors, 20);
}

// Negative parameters can make a row sum to exactly 0: it has no scale factor and is
// left as it is, without a range error or a non-number.
TEST_F(CompetitiveLayerTest, LearnLeavesARowSummingToZeroUnscaled) {
  state.currentUnit = 7;
  state.fired[7] = 1;
  state.learningRate = Real(-0.25);
  state.inputVector[1] = Real(1.0);
  state.weights[7][1] = Real(0.25);
  state.weights[7][2] = Real(0.5);
  state.weights[7][3] = Real(-0.5);
  state.weightSum = Real(0.0);
  learn();
  EXPECT_EQ(valueOf(state.weights[7][1]), 0.0L);
  EXPECT_EQ(valueOf(state.weights[7][2]), 0.5L);
  EXPECT_EQ(valueOf(state.weights[7][3]), -0.5L);
  EXPECT_EQ(valueOf(state.weightSum), 0.0L);
  EXPECT_EQ(rangeErrors, 0);
}

TEST_F(CompetitiveLayerTest, NoCyclesDoNothingAndDrawNothing) {
  for (int cycles : {0, -1, -32768}) {
    SCOPED_TRACE(cycles);
    prepare(kLetterA);
    state.activation[4] = Real(2.0);
    state.winnerGrid[6][6] = 1;  // left by the caller
    state.cycle = 99;
    state.currentUnit = 17;
    displayCalls = {};
    state.net1Cycles = static_cast<std::int16_t>(cycles);
    runNetwork1();
    EXPECT_EQ(displayCalls.network1Meter, 0);
    EXPECT_EQ(displayCalls.hiddenBars, 0);
    EXPECT_EQ(state.cycle, 99);
    EXPECT_EQ(state.currentUnit, 17);
    EXPECT_EQ(valueOf(state.activation[4]), 2.0L);
    EXPECT_EQ(state.fireCount[4], 0);
    EXPECT_EQ(state.sumFirings, 0);
    for (int r = 1; r <= kSheetSide; ++r) {
      for (int c = 1; c <= kSheetSide; ++c) {
        EXPECT_EQ(state.winnerGrid[r][c], r == 6 && c == 6 ? 1 : 0);
      }
    }
    for (int u = 1; u <= kUnitCount; ++u) {
      EXPECT_TRUE(rowEquals(state.weights, state.initialWeights, u)) << "unit " << u;
    }
  }
}

TEST_F(CompetitiveLayerTest, EveryUnitIsDrawnInEveryCycle) {
  prepare(kLetterA);
  state.net1Cycles = 3;
  runNetwork1();
  EXPECT_EQ(displayCalls.network1Meter, 3 * kUnitCount);
  EXPECT_EQ(displayCalls.hiddenBars, 3);
  EXPECT_EQ(displayCalls.network2Meter, 0);
  EXPECT_EQ(displayCalls.outputBars, 0);
  EXPECT_EQ(state.cycle, 3);
  EXPECT_EQ(state.currentUnit, kUnitCount);
}

// The largest 16-bit cycle count still ends; one unit on one input keeps it quick. Its
// one weight stays at normalization 2, so it fires in every cycle, learns and starts
// again from 0.
TEST_F(CompetitiveLayerTest, LargestCycleCountEnds) {
  state.net1UnitCount = 1;
  state.inputCount = 1;
  state.normalization = Real(2.0);
  state.weights[1][1] = Real(2.0);
  state.inputVector[1] = Real(1.0);
  state.net1Cycles = 32767;
  runNetwork1();
  EXPECT_EQ(state.cycle, 32767);
  EXPECT_EQ(state.currentUnit, 1);
  EXPECT_EQ(displayCalls.network1Meter, 32767);
  EXPECT_EQ(displayCalls.hiddenBars, 32767);
  EXPECT_EQ(state.fireCount[1], 32767);
  EXPECT_EQ(state.sumFirings, 32767);
  EXPECT_EQ(valueOf(state.activation[1]), 0.0L);
}

TEST_F(CompetitiveLayerTest, LearningRateZeroOnlyRescalesTheRows) {
  prepare(kLetterA);
  state.learningRate = Real(0.0);
  runNetwork1();
  int learners = 0;
  for (int u = 1; u <= kUnitCount; ++u) {
    if (state.winnerGrid[(u - 1) / 8 + 1][(u - 1) % 8 + 1] == 1) ++learners;
    for (int i = 1; i <= kUnitCount; ++i) {
      EXPECT_NEAR(valueOf(state.weights[u][i]), valueOf(state.initialWeights[u][i]),
                  1e-8L + 1e-5L * valueOf(state.initialWeights[u][i]))
          << "unit " << u << " input " << i;
    }
  }
  EXPECT_GT(learners, 0);
  EXPECT_GT(state.sumFirings, learners);
}

// Rows of 3, 5, 6 and 7 cells give inputs that are not powers of two, so every product
// and sum of a run is rounded; the last row is empty.
constexpr const char* kMixedRows[kSheetSide] = {"00111000", "01101110", "10000010", "11111110",
                                                "10000010", "11011110", "10000010", "00000000"};

// Whole runs of 150 cycles with the defaults. The winners and counts were worked out
// from the rules independently of this code, in exact arithmetic with each program's
// rounding; they agree in both programs. A learner's row converges to the input scaled
// to sum 1, so it gains the sum of the squared inputs over the non-empty rows per cycle:
// 27/64 for the letter, 0.3347 for the mixed rows; learners are at most two cycles from
// their last learning at the end.
TEST_F(CompetitiveLayerTest, FullRunsWithTheDefaults) {
  struct Count {
    int unit, firings;
  };
  struct Case {
    const char* name;
    const char* const (*pattern)[kSheetSide];
    std::array<int, 6> learners;  // 0 fills
    std::array<Count, 11> counts;
    int sumFirings;
    long double gainPerCycle;
  };
  const Case cases[] = {
      {"letter A",
       &kLetterA,
       {8, 18, 22, 28, 64, 0},
       {{{8, 48}, {18, 48}, {22, 48}, {28, 48}, {64, 47}, {31, 1}, {48, 1}, {53, 1}}},
       242,
       27.0L / 64},
      {"mixed rows",
       &kMixedRows,
       {1, 8, 14, 27, 57, 64},
       {{{1, 44},
         {8, 45},
         {14, 44},
         {27, 45},
         {57, 44},
         {64, 44},
         {9, 1},
         {17, 1},
         {38, 1},
         {53, 1},
         {63, 1}}},
       271,
       (1.0L / 3 + 1.0L / 5 + 1.0L / 2 + 1.0L / 7 + 1.0L / 2 + 1.0L / 6 + 1.0L / 2) / 7}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    prepare(*tc.pattern);
    displayCalls = {};
    runNetwork1();
    int countSum = 0;
    for (int u = 1; u <= kUnitCount; ++u) {
      const int r = (u - 1) / 8 + 1;
      const int c = (u - 1) % 8 + 1;
      bool learner = false;
      for (int l : tc.learners) learner = learner || l == u;
      int firings = 0;
      for (const Count& k : tc.counts) firings = k.unit == u ? k.firings : firings;
      EXPECT_EQ(state.winnerGrid[r][c], learner ? 1 : 0) << "unit " << u;
      EXPECT_EQ(state.fireCount[u], firings) << "unit " << u;
      countSum += state.fireCount[u];
      // A unit marks the map exactly when it learned, that is when its row moved.
      EXPECT_EQ(learner, !rowEquals(state.weights, state.initialWeights, u)) << "unit " << u;
      EXPECT_EQ(state.fired[u], 0) << "unit " << u;
      if (learner) {
        const long double a = valueOf(state.activation[u]);
        const long double cycles = std::round(a / tc.gainPerCycle);
        EXPECT_LE(cycles, 2.0L) << "unit " << u;
        EXPECT_NEAR(a, cycles * tc.gainPerCycle, 1e-6L) << "unit " << u;
        EXPECT_NEAR(rowSum(state.weights, u), 1.0L, 1e-5L) << "unit " << u;
      }
    }
    EXPECT_EQ(state.sumFirings, tc.sumFirings);
    EXPECT_EQ(state.sumFirings, countSum);
    EXPECT_EQ(state.cycle, 150);
    EXPECT_EQ(state.currentUnit, kUnitCount);
    EXPECT_EQ(displayCalls.network1Meter, 150 * kUnitCount);
    EXPECT_EQ(displayCalls.hiddenBars, 150);
    EXPECT_EQ(rangeErrors, 0);
  }
}

// The low digits of the final activations, from the same independent working: they
// differ between the programs because of their rounding.
TEST_F(CompetitiveLayerTest, FullRunActivationsCarryTheRoundingOfTheirProgram) {
  struct Expected {
    int unit;
    double activation;
  };
  struct Case {
    const char* name;
    const char* const (*pattern)[kSheetSide];
    std::array<Expected, 4> expected;
  };
#if ZORVANE_REAL48
  const Case cases[] = {{"letter A",
                         &kLetterA,
                         {{{1, -25.45506545403623},
                           {2, -22.84172821851098},
                           {3, -67.09611702372786},
                           {8, 0.42187500000045475}}}},
                        {"mixed rows",
                         &kMixedRows,
                         {{{1, 0.6693877550715115},
                           {2, -62.96877408650471},
                           {3, -26.401726894982858},
                           {14, 0.669387755070602}}}}};
#else
  const Case cases[] = {{"letter A",
                         &kLetterA,
                         {{{1, -25.45509910583496},
                           {2, -22.841737747192383},
                           {3, -67.09705352783203},
                           {8, 0.421875}}}},
                        {"mixed rows",
                         &kMixedRows,
                         {{{1, 0.6693874597549438},
                           {2, -62.96927261352539},
                           {3, -26.401708602905273},
                           {14, 0.6693875789642334}}}}};
#endif
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    prepare(*tc.pattern);
    runNetwork1();
    for (const Expected& e : tc.expected) {
      EXPECT_EQ(static_cast<double>(valueOf(state.activation[e.unit])), e.activation)
          << "unit " << e.unit;
    }
  }
}

}  // namespace
