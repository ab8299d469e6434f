#include "core/normalisation.h"

#include "core/network_state.h"

void normaliseInput() {
  for (int r = 1; r <= state.gridRows; ++r) {
    // The row sum and then the scale factor are 48-bit values in both programs.
    SixByteReal s = SixByteReal(0);
    for (int c = 1; c <= state.gridCols; ++c) s = s + state.patternGrid[r][c];
    // An empty row divides by 1 and so stays 0.
    if (s.isZero()) s = SixByteReal(1.0);
    s = state.normalization / s;
    for (int c = 1; c <= state.gridCols; ++c) {
      state.patternGrid[r][c] = s * state.patternGrid[r][c];
    }
  }
  int k = 0;
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) {
      k = k + 1;
      state.inputVector[k] = state.patternGrid[r][c];
    }
  }
}

void winnerGridToPattern() {
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= kSheetSide; ++c) state.patternGrid[r][c] = Real(state.winnerGrid[r][c]);
  }
}
