// The record after start-up, the clearing operations and the numbering of the sheet.
#include "core/network_state.h"

#include "core_test_support.h"

namespace {

using NetworkStateTest = CoreTest;

TEST_F(NetworkStateTest, DefaultsAfterStartUp) {
  // The expected value passes through Real too, because 0.1 has no exact binary form and would
  // differ from the stored value if compared unrounded; 1.0 below is exact, so it needs no such
  // step.
  EXPECT_EQ(valueOf(state.learningRate), valueOf(Real(0.1)));
  EXPECT_EQ(valueOf(state.inhibition), valueOf(Real(0.9)));
  EXPECT_EQ(valueOf(state.maxRandom), valueOf(Real(0.9)));
  EXPECT_EQ(valueOf(state.normalization), 1.0L);
#if ZORVANE_REAL48
  using B = SixByteReal::Bytes;
  // Comparing the stored bytes pins the rounding and the byte order, which the numeric comparisons
  // above cannot do because both of their sides pass through the same conversion.
  EXPECT_EQ(state.learningRate.bytes(), (B{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
  EXPECT_EQ(state.inhibition.bytes(), (B{0x80, 0x66, 0x66, 0x66, 0x66, 0x66}));
  EXPECT_EQ(state.maxRandom.bytes(), (B{0x80, 0x66, 0x66, 0x66, 0x66, 0x66}));
  EXPECT_EQ(state.normalization.bytes(), (B{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}));
#else
  EXPECT_EQ(state.learningRate.value(), 0.1F);
  EXPECT_EQ(state.inhibition.value(), 0.9F);
#endif
  EXPECT_EQ(state.patternCount, 2);
  EXPECT_EQ(state.neighbourX, 1);
  EXPECT_EQ(state.neighbourY, 6);
  EXPECT_EQ(state.net1Cycles, 150);
  EXPECT_EQ(state.net2Epochs, 1);
  EXPECT_EQ(state.inputCount, 64);
  EXPECT_EQ(state.net1UnitCount, 64);
  EXPECT_EQ(state.net2UnitCount, 64);
  EXPECT_EQ(state.gridRows, 8);
  EXPECT_EQ(state.gridCols, 8);
  EXPECT_EQ(state.sumFirings, 0);
  EXPECT_EQ(state.trained, 0);
}

// Units count from 1 along each row of eight, so unit = (row - 1) * 8 + column: column 3 of row 2
// gives 8 + 3 = 11. Units 8 and 9 straddle a row end, where an off-by-one would show.
TEST_F(NetworkStateTest, UnitsAndCellsAreNumberedRowByRow) {
  struct Case {
    int unit, col, row;
  };
  for (const Case& tc : {Case{1, 1, 1}, Case{8, 8, 1}, Case{9, 1, 2}, Case{11, 3, 2},
                         Case{37, 5, 5}, Case{64, 8, 8}}) {
    state.unitIndex = static_cast<std::int16_t>(tc.unit);
    unitToCell();
    EXPECT_EQ(state.unitCol, tc.col) << "unit " << tc.unit;
    EXPECT_EQ(state.unitRow, tc.row) << "unit " << tc.unit;
    // cellToUnit takes its cell from the loop fields, not from the ones unitToCell filled. Loading
    // them from the table keeps this check independent of the first conversion.
    state.loopCol = static_cast<std::int16_t>(tc.col);
    state.loopRow = static_cast<std::int16_t>(tc.row);
    cellToUnit();
    EXPECT_EQ(state.flatIndex, tc.unit) << "unit " << tc.unit;
  }
}

TEST_F(NetworkStateTest, EachClearingOperationClearsOnlyItsOwnFields) {
  // Every field gets a nonzero value, so a field cleared by mistake can be told from one left
  // alone.
  auto fill = [] {
    for (int u = 1; u <= kUnitCount; ++u) {
      state.inputVector[u] = Real(1.0);
      state.activation[u] = Real(2.0);
      state.fired[u] = 1;
      state.fireCount[u] = 3;
      for (int i = 1; i <= kUnitCount; ++i) {
        state.weights[u][i] = Real(4.0);
        state.initialWeights[u][i] = Real(5.0);
      }
    }
    for (int r = 1; r <= kSheetSide; ++r) {
      for (int c = 1; c <= kSheetSide; ++c) {
        state.patternGrid[r][c] = Real(6.0);
        state.winnerGrid[r][c] = 1;
      }
    }
    state.sumFirings = 7;
  };
  struct Expect {
    const char* name;
    void (*clear)();
    // A true flag means the whole group must read zero, a false one that it keeps its filled
    // value; `weights` covers the initial weights as well.
    bool units, patternGrid, winnerGrid, weights;
  };
  const Expect cases[] = {{"clearUnits", clearUnits, true, false, false, false},
                          {"clearGrids", clearGrids, false, true, true, false},
                          {"clearWinnerGrid", clearWinnerGrid, false, false, true, false},
                          {"clearWeights", clearWeights, false, false, false, true}};
  for (const Expect& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Refilled for each case, since the previous operation has left zeros behind.
    fill();
    tc.clear();
    for (int u = 1; u <= kUnitCount; ++u) {
      EXPECT_EQ(valueOf(state.inputVector[u]), tc.units ? 0.0L : 1.0L);
      EXPECT_EQ(valueOf(state.activation[u]), tc.units ? 0.0L : 2.0L);
      EXPECT_EQ(state.fired[u], tc.units ? 0 : 1);
      EXPECT_EQ(state.fireCount[u], tc.units ? 0 : 3);
      for (int i = 1; i <= kUnitCount; ++i) {
        // ASSERT ends the test at the first wrong weight instead of reporting up to 8192
        // mismatches per case.
        ASSERT_EQ(valueOf(state.weights[u][i]), tc.weights ? 0.0L : 4.0L);
        ASSERT_EQ(valueOf(state.initialWeights[u][i]), tc.weights ? 0.0L : 5.0L);
      }
    }
    for (int r = 1; r <= kSheetSide; ++r) {
      for (int c = 1; c <= kSheetSide; ++c) {
        EXPECT_EQ(valueOf(state.patternGrid[r][c]), tc.patternGrid ? 0.0L : 6.0L);
        EXPECT_EQ(state.winnerGrid[r][c], tc.winnerGrid ? 0 : 1);
      }
    }
    // No operation resets the total, not even clearUnits, which zeroes the per-unit counts.
    EXPECT_EQ(state.sumFirings, 7);
  }
}

TEST_F(NetworkStateTest, CountingLoopEndsAtTheLargest16BitBound) {
  struct Case {
    int first, last, runs;
  };
  // A plain `counter <= last` loop would never end at 32767, as no 16-bit value exceeds it.
  for (const Case& tc : {Case{1, 32767, 32767}, Case{1, 1, 1}, Case{1, 0, 0}, Case{1, -32768, 0},
                         Case{32767, 32767, 1}}) {
    // -5 lies outside every range that runs, so it survives only if an empty range leaves the
    // counter untouched.
    std::int16_t counter = -5;
    int runs = 0;
    countFromTo(counter, tc.first, tc.last, [&] { ++runs; });
    EXPECT_EQ(runs, tc.runs) << tc.first << " to " << tc.last;
    // After a run the counter rests on the last value, not one past it.
    EXPECT_EQ(counter, tc.runs > 0 ? tc.last : -5) << tc.first << " to " << tc.last;
  }
}

}  // namespace
