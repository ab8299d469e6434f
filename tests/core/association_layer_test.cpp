// Network 2: the winner-take-all step in training and in recall.
#include "core/association_layer.h"

#include <array>

#include "core/normalisation.h"
#include "core/random_weights.h"
#include "core_test_support.h"

namespace {

// Runs the training and recall steps of Network 2 on the shared global state. A test either
// presets activations with no input, to choose the winner by hand, or presents a pattern against
// random weights; comparing state.weights with state.initialWeights then shows which rows learned.
class AssociationLayerTest : public CoreTest {
 protected:
  void SetUp() override {
    // GoogleTest calls just this override, so the base set-up has to be called by hand, before the
    // weights are drawn.
    CoreTest::SetUp();
    initRandomWeights();
  }

  // A zero input adds nothing, so preset activations decide the winner.
  static void presetActivations(const std::array<double, kUnitCount + 1>& a) {
    // Clearing sets the activations to 0, so it must precede the presets. Units count from 1, and
    // slot 0 of the array is unused.
    clearUnits();
    for (int u = 1; u <= kUnitCount; ++u) state.activation[u] = Real(a[u]);
  }

  static int markedCells() {
    int marked = 0;
    for (int r = 1; r <= kSheetSide; ++r) {
      // Adds up cell values, which equals the number of marks while cells hold 0 or 1; tests that
      // expect a mark in a known place check that cell separately.
      for (int c = 1; c <= kSheetSide; ++c) marked += state.winnerGrid[r][c];
    }
    return marked;
  }

  // A hidden representation normalised into inputVector, as the epochs prepare it.
  static void presentHidden(const char* const (&rows)[kSheetSide]) {
    // Clearing comes before the pattern, and normalising last because it works on the pattern just
    // set.
    clearUnits();
    clearGrids();
    state.sumFirings = 0;
    setPattern(rows);
    normaliseInput();
  }
};

constexpr const char* kHidden[kSheetSide] = {"00000001", "00000000", "01000100", "00010000",
                                             "00000000", "00000000", "00000000", "00000001"};

TEST_F(AssociationLayerTest, LargestPositiveActivationWinsAndTiesGoToTheLowerUnit) {
  struct Case {
    const char* name;
    std::array<int, 3> units;
    std::array<double, 3> activations;
    int winner;
  };
  // The tied values are exact in binary, so they stay equal in either Real type. In the last case
  // the units not listed stand at 0 and lose to 0.001.
  const Case cases[] = {
      {"single maximum", {5, 40, 60}, {0.25, 0.75, 0.5}, 40},
      {"tie", {12, 30, 50}, {0.5, 0.75, 0.75}, 30},
      {"three-way tie", {2, 3, 64}, {0.125, 0.125, 0.125}, 2},
      {"last unit", {1, 2, 64}, {-1.0, -0.5, 0.001}, 64},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::array<double, kUnitCount + 1> a{};
    for (int k = 0; k < 3; ++k) a[tc.units[k]] = tc.activations[k];
    for (bool training : {true, false}) {
      SCOPED_TRACE(training ? "training" : "recall");
      presetActivations(a);
      // The training round leaves its mark on the grid, and without this the recall round could
      // count it too.
      clearWinnerGrid();
      training ? trainNetwork2() : recallNetwork2();
      EXPECT_EQ(state.winner, tc.winner);
      // Units run along the rows of the 8 by 8 sheet: unit 40 gives 39 / 8 + 1 = row 5 and 39 % 8
      // + 1 = column 8.
      EXPECT_EQ(state.winnerGrid[(tc.winner - 1) / 8 + 1][(tc.winner - 1) % 8 + 1], 1);
      EXPECT_EQ(markedCells(), 1);
      EXPECT_EQ(state.currentUnit, tc.winner);
    }
  }
}

// Holds what the state showed at the moment of the error, copied before the stack unwinds.
struct RangeStop {
  int unit;
  int meters;
};
// Throwing leaves the step at the failing addition, so nothing after it runs and the test sees the
// state as it stood.
void stopAtRangeError(int) { throw RangeStop{state.currentUnit, displayCalls.network2Meter}; }

// A sum that leaves the range stops the step at its own unit, after the meters of the
// units before it, with the units after it not yet summed.
TEST_F(AssociationLayerTest, RangeErrorStopsAtTheUnitWhoseSumLeavesTheRange) {
#if ZORVANE_REAL48
  // The largest six-byte real is about 1.7e38, so one such weight fits and the sum of two does
  // not.
  const Real large = Real(1e38);
#else
  // The largest single is about 3.4e38: 2e38 fits, 4e38 does not.
  const Real large = Real(2e38);
  Single::setRangeHandler(stopAtRangeError);
#endif
  SixByteReal::setRangeHandler(stopAtRangeError);
  clearUnits();
  // With every input at 1 a unit's sum is simply the sum of its row, so the two large weights are
  // enough to overflow unit 37.
  for (int i = 1; i <= kUnitCount; ++i) state.inputVector[i] = Real(1.0);
  state.weights[37][20] = large;
  state.weights[37][21] = large;
  RangeStop stop{};
  try {
    trainNetwork2();
    FAIL() << "no range error";
  } catch (const RangeStop& caught) {
    stop = caught;
  }
  EXPECT_EQ(stop.unit, 37);
  EXPECT_EQ(stop.meters, 36);
  // Unit 36 has its sum stored, while unit 37 still holds 0 because neither the overflowing sum
  // nor a partial one was written back.
  EXPECT_GT(valueOf(state.activation[36]), 0.0L);
  EXPECT_EQ(valueOf(state.activation[37]), 0.0L);
  EXPECT_EQ(valueOf(state.activation[38]), 0.0L);
  EXPECT_EQ(displayCalls.outputBars, 0);
}

TEST_F(AssociationLayerTest, NoPositiveActivationMeansNoWinner) {
  struct Case {
    const char* name;
    double activation;  // every unit
  };
  // The winner must be strictly above 0, so a sheet of equal zeros has no winner and does not fall
  // to unit 1 as a tie.
  for (const Case& tc : {Case{"all zero", 0.0}, Case{"all negative", -0.25}}) {
    SCOPED_TRACE(tc.name);
    for (bool training : {true, false}) {
      SCOPED_TRACE(training ? "training" : "recall");
      std::array<double, kUnitCount + 1> a{};
      a.fill(tc.activation);
      presetActivations(a);
      clearWinnerGrid();
      state.sumFirings = 0;
      // Both rounds share these counters; without the reset the recall round would see the
      // training round's meters as well.
      displayCalls = {};
      training ? trainNetwork2() : recallNetwork2();
      EXPECT_EQ(state.winner, 0);
      EXPECT_EQ(markedCells(), 0);
      EXPECT_EQ(state.sumFirings, 0);
      // Without a winner the current unit stays at the last one summed; with one it is set to the
      // winner.
      EXPECT_EQ(state.currentUnit, kUnitCount);
      for (int u = 1; u <= kUnitCount; ++u) {
        // Activations are kept when nobody wins, whereas a step with a winner sets them all to 0.
        EXPECT_EQ(valueOf(state.activation[u]), valueOf(Real(tc.activation))) << "unit " << u;
        EXPECT_EQ(state.fireCount[u], 0) << "unit " << u;
        EXPECT_EQ(state.fired[u], 0) << "unit " << u;
        EXPECT_TRUE(rowEquals(state.weights, state.initialWeights, u)) << "unit " << u;
      }
      EXPECT_EQ(displayCalls.network2Meter, kUnitCount);
      EXPECT_EQ(displayCalls.outputBars, 1);
    }
  }
}

TEST_F(AssociationLayerTest, EmptyHiddenRepresentationHasNoWinner) {
  // Here the zero sums come from an empty sheet passing through normalisation and the random
  // weights, not from presets.
  presentHidden({"00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
                 "00000000"});
  trainNetwork2();
  EXPECT_EQ(state.winner, 0);
  EXPECT_EQ(markedCells(), 0);
  EXPECT_EQ(displayCalls.outputBars, 1);
}

TEST_F(AssociationLayerTest, TrainingStepCountsTheWinnerAndOnlyItsRowLearns) {
  presentHidden(kHidden);
  trainNetwork2();
  const int w = state.winner;
  // Winner 0 means none, and the unit and cell checks below need a real unit.
  ASSERT_GE(w, 1);
  EXPECT_EQ(state.currentUnit, w);
  EXPECT_EQ(state.fireCount[w], 1);
  EXPECT_EQ(state.sumFirings, 1);
  EXPECT_EQ(state.winnerGrid[(w - 1) / 8 + 1][(w - 1) % 8 + 1], 1);
  EXPECT_EQ(markedCells(), 1);
  for (int u = 1; u <= kUnitCount; ++u) {
    // The reset covers the losers too, so no activation carries over into the next pattern.
    EXPECT_EQ(valueOf(state.activation[u]), 0.0L) << "unit " << u;
    EXPECT_EQ(state.fired[u], 0) << "unit " << u;
    if (u != w) {
      EXPECT_EQ(state.fireCount[u], 0) << "unit " << u;
      EXPECT_TRUE(rowEquals(state.weights, state.initialWeights, u)) << "unit " << u;
    }
  }
  // The winner's row moved towards the input (four non-empty rows, so the input sums to
  // 4) and sums to normalization again.
  for (int i = 1; i <= kUnitCount; ++i) {
    // The row summed to 1 and gains 0.1 times an input sum of 4, hence the divisor 1.4. A weight
    // of 0.014 on an input of 0.5 becomes 0.064 / 1.4, about 0.046; on an input of 0 it shrinks to
    // 0.010.
    const long double expected =
        (valueOf(state.initialWeights[w][i]) + 0.1L * valueOf(state.inputVector[i])) / 1.4L;
    EXPECT_NEAR(valueOf(state.weights[w][i]), expected, 1e-7L) << "input " << i;
  }
  EXPECT_NEAR(rowSum(state.weights, w), 1.0L, 1e-6L);
  EXPECT_EQ(displayCalls.network2Meter, kUnitCount);
  EXPECT_EQ(displayCalls.outputBars, 1);
}

// No unit has a clearly larger weighted input than the winner (sums recomputed here in
// extended precision, so near-ties are allowed a little rounding).
TEST_F(AssociationLayerTest, WinnerHasTheLargestWeightedInput) {
  presentHidden(kHidden);
  // Recall is used because training would change the winner's row, and the sums below must use the
  // weights that decided.
  recallNetwork2();
  const int w = state.winner;
  ASSERT_GE(w, 1);
  auto weightedInput = [](int u) {
    long double sum = 0;
    for (int i = 1; i <= kUnitCount; ++i) {
      sum += valueOf(state.weights[u][i]) * valueOf(state.inputVector[i]);
    }
    return sum;
  };
  for (int u = 1; u <= kUnitCount; ++u) {
    EXPECT_LE(weightedInput(u), weightedInput(w) + 1e-6L) << "unit " << u;
  }
  EXPECT_GT(weightedInput(w), 0.0L);
}

TEST_F(AssociationLayerTest, RecallChangesNoWeightsOrCounts) {
  presentHidden(kHidden);
  trainNetwork2();
  const int trainedWinner = state.winner;
  const WeightMatrix trained = state.weights;

  // Presenting again clears the marks and counts of the training step, so the checks below concern
  // recall alone.
  presentHidden(kHidden);
  // Set after presentHidden, which clears the counts. Values other than 0 reveal a recall that
  // resets them as well as one that adds to them.
  state.fireCount[trainedWinner] = 3;
  state.sumFirings = 5;
  displayCalls = {};
  recallNetwork2();
  EXPECT_EQ(state.winner, trainedWinner);  // learning strengthened its answer
  EXPECT_EQ(state.currentUnit, trainedWinner);
  EXPECT_EQ(state.fireCount[trainedWinner], 3);
  EXPECT_EQ(state.sumFirings, 5);
  EXPECT_EQ(markedCells(), 1);
  for (int u = 1; u <= kUnitCount; ++u) {
    EXPECT_TRUE(rowEquals(state.weights, trained, u)) << "unit " << u;
    EXPECT_EQ(valueOf(state.activation[u]), 0.0L) << "unit " << u;
    EXPECT_EQ(state.fired[u], 0) << "unit " << u;
  }
  EXPECT_EQ(displayCalls.network2Meter, kUnitCount);
  EXPECT_EQ(displayCalls.outputBars, 1);
}

TEST_F(AssociationLayerTest, WeightsKeepTheirLearningAcrossSteps) {
  presentHidden(kHidden);
  trainNetwork2();
  const int w = state.winner;
  // A copy of the matrix, since the next step changes state.weights.
  const WeightMatrix afterFirst = state.weights;
  presentHidden(kHidden);
  trainNetwork2();
  EXPECT_EQ(state.winner, w);
  // Had the second step started from the initial weights, it would have produced this same row
  // again; a difference shows that it built on the first.
  EXPECT_FALSE(rowEquals(state.weights, afterFirst, w));
  EXPECT_EQ(state.fireCount[w], 1);  // units cleared before the pattern
  EXPECT_EQ(state.sumFirings, 1);
}

TEST_F(AssociationLayerTest, LearningRateZeroStillFindsAndMarksTheWinner) {
  // At rate 0 the input adds nothing to the row, and what remains of learning is the rescaling to
  // sum 1.
  state.learningRate = Real(0.0);
  presentHidden(kHidden);
  trainNetwork2();
  const int w = state.winner;
  ASSERT_GE(w, 1);
  EXPECT_EQ(state.winnerGrid[(w - 1) / 8 + 1][(w - 1) % 8 + 1], 1);
  EXPECT_EQ(state.fireCount[w], 1);
  // The tolerance is relative to each weight, because the rescaling error grows with the weight.
  for (int i = 1; i <= kUnitCount; ++i) {
    // Rescaled by a factor within single-precision rounding of 1.
    EXPECT_NEAR(valueOf(state.weights[w][i]), valueOf(state.initialWeights[w][i]),
                1e-6L * valueOf(state.initialWeights[w][i]))
        << "input " << i;
  }
}

}  // namespace
