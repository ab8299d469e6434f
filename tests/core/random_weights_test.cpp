// The generator's draws and the scaled random start weights.
#include "core/random_weights.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core_test_support.h"

namespace {

using RandomWeightsTest = CoreTest;

// Each row's seedBefore is the seed the previous draw left behind, so the table checks the
// returned value and the in-place step of the seed together. The value comes from the seed before
// the step: 221591 / 1048576 gives 0.2113256.
TEST_F(RandomWeightsTest, FirstDrawsFromSeedZeroFollowTheTable) {
  struct Draw {
    std::int32_t seedBefore;
    double value;
  };
  const Draw table[] = {{0, 0.0},
                        {221591, 0.21132564544677734},
                        {697738, 0.6654148101806641},
                        {968009, 0.9231653213500977},
                        {155652, 0.14844131469726562},
                        {1003947, 0.9574384689331055},
                        {435694, 0.4155101776123047},
                        {808765, 0.7712984085083008},
                        {920008, 0.8773880004882812}};
  std::int32_t seed = 0;
  for (const Draw& d : table) {
    // Stops at the first wrong seed, because the later rows would all be off as well.
    ASSERT_EQ(seed, d.seedBefore);
    const SixByteReal draw = nextRandom(seed);
    EXPECT_EQ(static_cast<double>(draw), d.value) << "seed " << d.seedBefore;
    // Dividing by a power of two changes only the exponent, so the quotient is exact and can be
    // compared without a tolerance.
    EXPECT_EQ(static_cast<long double>(draw), d.seedBefore / 1048576.0L);
  }
}

TEST_F(RandomWeightsTest, GeneratorVisitsEverySeedOncePerPeriod) {
  constexpr std::int32_t kPeriod = 1 << 20;
  std::vector<bool> seen(kPeriod, false);
  std::int32_t seed = 0;
  for (std::int32_t step = 0; step < kPeriod; ++step) {
    // The bounds are checked before the seed is used as an index into seen.
    ASSERT_GE(seed, 0);
    ASSERT_LT(seed, kPeriod);
    ASSERT_FALSE(seen[seed]) << "seed " << seed << " again after " << step << " steps";
    seen[seed] = true;
    nextRandom(seed);
  }
  // 2^20 steps without a repeat, all within 0 to 2^20 - 1, have used up every seed; coming back to
  // 0 closes the cycle.
  EXPECT_EQ(seed, 0);
}

TEST_F(RandomWeightsTest, DefaultsGiveTheWorkedFigures) {
  initRandomWeights();
  EXPECT_EQ(state.randomSeed, 143767);  // 4097 steps from 0
  EXPECT_TRUE(agreesToSixDigits(valueOf(state.weights[1][1]), 0.00607391L));
  EXPECT_TRUE(agreesToSixDigits(valueOf(state.weights[1][2]), 0.0191253L));
  EXPECT_TRUE(agreesToSixDigits(valueOf(state.weights[1][3]), 0.0265336L));

  // Row 1 alone leaves its scale factor in weightSum; the first weight is v times it.
  state.net1UnitCount = 1;
  initRandomWeights();
  const long double factor = valueOf(state.weightSum);
  EXPECT_TRUE(agreesToSixDigits(factor, 0.0319355L));
  EXPECT_TRUE(agreesToSixDigits(1.0L / factor, 31.3131L));
  // Dividing the factor out again leaves v, the draw from seed 221591 times maxRandom: 0.2113256 *
  // 0.9 = 0.190193. The row sum 31.3131 then gives 0.190193 / 31.3131 = 0.00607391.
  EXPECT_TRUE(agreesToSixDigits(valueOf(state.weights[1][1]) / factor, 0.190193L));
}

// The low digits of both programs, worked out from the rounding rules by hand: v is a
// 48-bit value in both, the row sum adds v itself and is stored as a Real.
TEST_F(RandomWeightsTest, FirstWeightsCarryTheRoundingOfTheirProgram) {
  initRandomWeights();
  // Both Real types convert to double exactly.
#if ZORVANE_REAL48
  const double expected[] = {0.006073915093310234, 0.01912533166679964, 0.02653358879902612};
#else
  const double expected[] = {0.006073914933949709, 0.019125331193208694, 0.026533586904406548};
#endif
  for (int i = 1; i <= 3; ++i) {
    // Compared exactly, since the two programs' figures first differ around the eighth significant
    // digit, which a six-digit comparison would let through.
    EXPECT_EQ(static_cast<double>(valueOf(state.weights[1][i])), expected[i - 1]) << "input " << i;
  }
}

TEST_F(RandomWeightsTest, EveryRowSumsToNormalizationAndIsKeptAsInitialWeights) {
  // A value other than 1 shows that rows are scaled to the parameter and not to a fixed sum.
  state.normalization = Real(2.5);
  initRandomWeights();
  for (int u = 1; u <= kUnitCount; ++u) {
    // The tolerance is needed because every weight is rounded when stored, so the stored row need
    // not add up to exactly 2.5.
    EXPECT_NEAR(rowSum(state.weights, u), 2.5L, 1e-5L) << "unit " << u;
    EXPECT_TRUE(rowEquals(state.weights, state.initialWeights, u)) << "unit " << u;
  }
  EXPECT_EQ(rangeErrors, 0);
}

TEST_F(RandomWeightsTest, TwoInitialisationsGiveIdenticalWeights) {
  initRandomWeights();
  // A copy, since the second initialisation overwrites the matrix. The seed and both matrices are
  // then disturbed to show that nothing left over affects the result.
  const WeightMatrix first = state.initialWeights;
  state.randomSeed = 12345;
  state.weights[7][7] = Real(3.0);
  state.initialWeights[9][1] = Real(-1.0);
  initRandomWeights();
  for (int u = 1; u <= kUnitCount; ++u) {
    EXPECT_TRUE(rowEquals(state.initialWeights, first, u)) << "unit " << u;
    EXPECT_TRUE(rowEquals(state.weights, first, u)) << "unit " << u;
  }
}

TEST_F(RandomWeightsTest, NegativeMaxRandomGivesTheSameWeights) {
  initRandomWeights();
  const WeightMatrix positive = state.weights;
  // The sign cancels: v and the row sum both turn negative, so the factor does too, and -0.190193
  // * -0.0319355 is again 0.00607391.
  state.maxRandom = Real(-0.9);
  initRandomWeights();
  for (int u = 1; u <= kUnitCount; ++u) {
    EXPECT_TRUE(rowEquals(state.weights, positive, u)) << "unit " << u;
  }
  // Shows that the negative parameter was really used, which the unchanged weights cannot tell.
  EXPECT_LT(valueOf(state.weightSum), 0.0L);  // the last row's scale factor
}

// Neither parameter may produce a non-number or a range error: normalization 0 scales
// every row to 0, maxRandom 0 leaves rows summing to 0 unscaled.
TEST_F(RandomWeightsTest, ZeroParametersGiveZeroWeights) {
  struct Case {
    const char* name;
    double maxRandom;
    double normalization;
  };
  for (const Case& c : {Case{"normalization 0", 0.9, 0.0}, Case{"maxRandom 0", 0.0, 1.0}}) {
    SCOPED_TRACE(c.name);
    // Both parameters are set on each pass, so the second case does not inherit the first one's
    // normalization of 0.
    state.maxRandom = Real(c.maxRandom);
    state.normalization = Real(c.normalization);
    rangeErrors = 0;
    initRandomWeights();
    for (int u = 1; u <= kUnitCount; ++u) {
      for (int i = 1; i <= kUnitCount; ++i) {
        const long double w = valueOf(state.weights[u][i]);
        ASSERT_FALSE(std::isnan(w)) << "unit " << u << " input " << i;
        ASSERT_EQ(w, 0.0L) << "unit " << u << " input " << i;
        ASSERT_EQ(valueOf(state.initialWeights[u][i]), 0.0L) << "unit " << u << " input " << i;
      }
    }
    EXPECT_EQ(valueOf(state.weightSum), 0.0L);
    EXPECT_EQ(rangeErrors, 0);
  }
}

TEST_F(RandomWeightsTest, RestoreGivesBackTheInitialWeightsExactly) {
  initRandomWeights();
  const WeightMatrix initial = state.initialWeights;
  for (int u = 1; u <= kUnitCount; ++u) {
    // Overwrites every weight with a whole number, such as 0 at [1][1] where the start weight is
    // 0.00607391, so a row left unrestored shows up.
    for (int i = 1; i <= kUnitCount; ++i) state.weights[u][i] = Real(u - i);
  }
  restoreWeights();
  for (int u = 1; u <= kUnitCount; ++u) {
    EXPECT_TRUE(rowEquals(state.weights, initial, u)) << "unit " << u;
    // Restoring must leave the source intact; exchanging the two matrices would pass the check
    // above but fail here.
    EXPECT_TRUE(rowEquals(state.initialWeights, initial, u)) << "unit " << u;
  }
}

}  // namespace
