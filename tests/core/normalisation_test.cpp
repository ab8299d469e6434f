// Scaling each row of the pattern to sum to `normalization`, the flattening into the
// input vector, and the winner map turned into a pattern.
#include "core/normalisation.h"

#include <array>
#include <cmath>

#include "core_test_support.h"

namespace {

using NormalisationTest = CoreTest;

Real nearestThird() { return Real(SixByteReal(1.0L / 3.0L)); }

TEST_F(NormalisationTest, EachRowIsScaledByItsOwnSum) {
  struct Case {
    const char* name;
    double normalization;
    std::array<double, 8> cells;
    std::array<double, 8> expected;  // NaN marks the nearest third
  };
  const double third = std::nan("");
  const Case cases[] = {
      {"two cells", 1.0, {0, 1, 0, 0, 0, 0, 1, 0}, {0, 0.5, 0, 0, 0, 0, 0.5, 0}},
      {"full row", 1.0, {1, 1, 1, 1, 1, 1, 1, 1}, {.125, .125, .125, .125, .125, .125, .125, .125}},
      {"three cells", 1.0, {1, 0, 0, 1, 0, 0, 0, 1}, {third, 0, 0, third, 0, 0, 0, third}},
      {"one cell", 1.0, {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"empty row", 1.0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"normalization 0", 0.0, {1, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"normalization 2", 2.0, {1, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}},
      {"other values", 1.0, {0.5, 0, 1.5, 0, 0, 0, 0, 2}, {.125, 0, .375, 0, 0, 0, 0, .5}},
      {"negative cell", 1.0, {3, -1, 0, 0, 0, 0, 0, 0}, {1.5, -0.5, 0, 0, 0, 0, 0, 0}},
      // A sum of exactly 0 is taken as 1, so the cells are only multiplied by normalization.
      {"cells cancelling", 2.0, {1, -1, 0, 0, 0, 0, 0, 0}, {2, -2, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    clearGrids();
    state.normalization = Real(tc.normalization);
    // The row under test in row 3; every other row stays empty.
    for (int c = 1; c <= kSheetSide; ++c) state.patternGrid[3][c] = Real(tc.cells[c - 1]);
    normaliseInput();
    for (int c = 1; c <= kSheetSide; ++c) {
      const Real expected =
          std::isnan(tc.expected[c - 1]) ? nearestThird() : Real(tc.expected[c - 1]);
      EXPECT_EQ(valueOf(state.patternGrid[3][c]), valueOf(expected)) << "column " << c;
      EXPECT_EQ(valueOf(state.inputVector[16 + c]), valueOf(expected)) << "column " << c;
    }
    for (int k = 1; k <= kUnitCount; ++k) {
      if (k < 17 || k > 24) {
        EXPECT_EQ(valueOf(state.inputVector[k]), 0.0L) << "input " << k;
      }
    }
    EXPECT_EQ(rangeErrors, 0);
  }
}

// The row sum and the scale factor are 48-bit values in both programs; the expected
// cells were worked out from the rounding rules by hand (a single-precision sum and
// factor would give 0.07692307233810425 and 0.8461537957191467 in zorvane).
TEST_F(NormalisationTest, RowSumAndScaleFactorAre48BitValues) {
  state.patternGrid[2][1] = Real(0.1);
  state.patternGrid[2][2] = Real(0.1);
  state.patternGrid[2][3] = Real(1.1);
  normaliseInput();
#if ZORVANE_REAL48
  const double small = 0.07692307692309441, large = 0.8461538461542659;
#else
  const double small = 0.07692307978868484, large = 0.8461538553237915;
#endif
  EXPECT_EQ(static_cast<double>(valueOf(state.inputVector[9])), small);
  EXPECT_EQ(static_cast<double>(valueOf(state.inputVector[10])), small);
  EXPECT_EQ(static_cast<double>(valueOf(state.inputVector[11])), large);
}

TEST_F(NormalisationTest, GridIsFlattenedRowByRow) {
  // Row r holds r set cells, so every cell of row r becomes 1/r and lands at (r-1)*8+c.
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= r; ++c) state.patternGrid[r][c] = Real(1.0);
  }
  normaliseInput();
  for (int r = 1; r <= kSheetSide; ++r) {
    const SixByteReal scale = SixByteReal(1.0) / SixByteReal(r);
    for (int c = 1; c <= kSheetSide; ++c) {
      const long double expected = c <= r ? valueOf(Real(scale)) : 0.0L;
      EXPECT_NEAR(valueOf(state.inputVector[(r - 1) * 8 + c]), expected, 1e-7L)
          << "row " << r << " column " << c;
    }
  }
}

TEST_F(NormalisationTest, EmptyGridGivesZerosWithoutDividingByZero) {
  for (int k = 1; k <= kUnitCount; ++k) state.inputVector[k] = Real(9.0);
  normaliseInput();
  for (int k = 1; k <= kUnitCount; ++k) EXPECT_EQ(valueOf(state.inputVector[k]), 0.0L);
  EXPECT_EQ(rangeErrors, 0);
}

TEST_F(NormalisationTest, SecondCallKeepsTheValuesUpToRounding) {
  setPattern({"10010001", "11000000", "11111111", "00000000", "10101010", "01000000", "11100000",
              "00000011"});
  normaliseInput();
  const OneBased<Real, kUnitCount> first = state.inputVector;
  normaliseInput();
  for (int k = 1; k <= kUnitCount; ++k) {
    EXPECT_NEAR(valueOf(state.inputVector[k]), valueOf(first[k]), 1e-7L) << "input " << k;
  }
}

TEST_F(NormalisationTest, WinnerGridReplacesTheWholePattern) {
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= kSheetSide; ++c) state.patternGrid[r][c] = Real(7.0);
  }
  state.winnerGrid[1][1] = 1;
  state.winnerGrid[4][6] = 1;
  state.winnerGrid[8][8] = 1;
  winnerGridToPattern();
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= kSheetSide; ++c) {
      const long double expected = state.winnerGrid[r][c] == 1 ? 1.0L : 0.0L;
      EXPECT_EQ(valueOf(state.patternGrid[r][c]), expected) << "row " << r << " column " << c;
    }
  }
}

}  // namespace
