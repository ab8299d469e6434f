/*
 * Resets the shared `state` in place and converts unit numbers to sheet cells and back. Indices
 * start at 1. Unit and grid clearing stops at the sizes held in `state`, so set those first.
 */
#include "core/network_state.h"

NetworkState state;

void setDefaults() {
  state.learningRate = Real(0.1);
  state.inhibition = Real(0.9);
  state.maxRandom = Real(0.9);
  state.normalization = Real(1.0);
  state.inputCount = kUnitCount;
  state.stage = 0;
  state.net2Epochs = 1;
  state.net1Cycles = 150;
  state.patternNo = 0;
  state.net1UnitCount = kUnitCount;
  state.net2UnitCount = kUnitCount;
  state.patternCount = 2;
  state.gridRows = kSheetSide;
  state.gridCols = kSheetSide;
  state.neighbourX = 1;
  state.neighbourY = 6;
  state.sumFirings = 0;
  state.cycle = 0;
  state.trained = 0;
  state.currentUnit = 0;
}

void clearUnits() {
  for (int u = 1; u <= state.net1UnitCount; ++u) {
    state.inputVector[u] = Real(0);
    state.fired[u] = 0;
    state.fireCount[u] = 0;
    state.activation[u] = Real(0);
  }
}

void clearGrids() {
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) {
      state.patternGrid[r][c] = Real(0);
      state.winnerGrid[r][c] = 0;
    }
  }
}

// Covers the full kUnitCount square, whatever the current unit counts.
void clearWeights() {
  for (int u = 1; u <= kUnitCount; ++u) {
    for (int i = 1; i <= kUnitCount; ++i) {
      state.weights[u][i] = Real(0);
      state.initialWeights[u][i] = Real(0);
    }
  }
}

void clearWinnerGrid() {
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) state.winnerGrid[r][c] = 0;
  }
}

// The column comes first because the row needs it: were kSheetSide 6, unit 8 would give column 2,
// then row (8 - 2) / 6 + 1 = 2.
void unitToCell() {
  state.unitCol = static_cast<std::int16_t>((state.unitIndex - 1) % kSheetSide + 1);
  state.unitRow = static_cast<std::int16_t>((state.unitIndex - state.unitCol) / kSheetSide + 1);
}

// Inverse of unitToCell, but from loopRow and loopCol into flatIndex, leaving unitIndex alone.
void cellToUnit() {
  state.flatIndex = static_cast<std::int16_t>((state.loopRow - 1) * kSheetSide + state.loopCol);
}
