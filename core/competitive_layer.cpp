#include "core/competitive_layer.h"

#include <algorithm>
#include <cmath>

#include "core/network_display.h"
#include "core/network_state.h"

namespace {

const Real kFiringThreshold = Real(1.0);

// A window bound: the distance is applied in int and the result clamped to the sheet,
// so no distance, however large, wraps a 16-bit field; a negative distance puts the
// start after the end, an empty window.
std::int16_t windowBound(int cell, int distance) {
  return static_cast<std::int16_t>(std::clamp(cell + distance, 1, kSheetSide));
}

void handleFiredUnit() {
  const int u = state.currentUnit;
  if (state.fired[u] != 1) return;
  inhibitNeighbours();
  state.activation[u] = Real(0);
  state.weightSum = Real(0);
  learn();
  state.fired[u] = 0;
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
// writes, so the sums may all come first and the tests and meters follow in unit order.
void evaluateUnits() {
  if (accumulateInputs(1, state.net1UnitCount)) {
    countFromTo(state.currentUnit, 1, state.net1UnitCount, testAndShowUnit);
  } else {
    countFromTo(state.currentUnit, 1, state.net1UnitCount, evaluateUnit);
  }
}

#if !ZORVANE_REAL48
constexpr int kSideBySide = 8;

// The sums of `Units` units from `first` on, carried side by side, into sums[0 ..].
template <int Units>
void sumSideBySide(int first, float* sums) {
  float carried[Units];
  for (int k = 0; k < Units; ++k) carried[k] = state.activation[first + k].value();
  for (int i = 1; i <= state.inputCount; ++i) {
    const Evaluation input = state.inputVector[i];
    for (int k = 0; k < Units; ++k) {
      carried[k] = toFloat(Evaluation(state.weights[first + k][i]) * input + widen(carried[k]));
    }
  }
  for (int k = 0; k < Units; ++k) sums[k] = carried[k];
}
#endif

}  // namespace

bool accumulateInputs(int first, int last) {
#if ZORVANE_REAL48
  (void)first;
  (void)last;
  return false;
#else
  if (first < 1 || last > kUnitCount) return false;
  float sums[kUnitCount];
  int u = first;
  for (; u + kSideBySide - 1 <= last; u += kSideBySide) sumSideBySide<kSideBySide>(u, sums + (u - first));
  for (; u <= last; ++u) sumSideBySide<1>(u, sums + (u - first));
  // A sum that leaves the range becomes an infinity and then stays an infinity or a NaN.
  for (u = first; u <= last; ++u) {
    if (!std::isfinite(sums[u - first])) return false;
  }
  for (u = first; u <= last; ++u) state.activation[u] = Single::fromFloat(sums[u - first]);
  return true;
#endif
}

void runNetwork1() {
  countFromTo(state.cycle, 1, state.net1Cycles, [] {
    evaluateUnits();
    countFromTo(state.currentUnit, 1, state.net1UnitCount, handleFiredUnit);
    networkDisplay.hiddenBars();
  });
}

void accumulateInput() {
  const int u = state.currentUnit;
  // The running sum is rounded to Real after every term, as the element would be; kept
  // local, it need not go through the array on every term.
  Real sum = state.activation[u];
  const auto& weights = state.weights[u];
  for (int i = 1; i <= state.inputCount; ++i) sum = weights[i] * state.inputVector[i] + sum;
  state.activation[u] = sum;
}

void testFiring() {
  const int u = state.currentUnit;
  if (state.activation[u] >= kFiringThreshold) {
    state.fired[u] = 1;
    state.fireCount[u] = static_cast<std::int16_t>(state.fireCount[u] + 1);
    state.sumFirings = static_cast<std::int16_t>(state.sumFirings + 1);
  } else {
    state.fired[u] = 0;
  }
}

void inhibitNeighbours() {
  const int u = state.currentUnit;
  state.unitIndex = state.currentUnit;
  unitToCell();
  state.winnerGrid[state.unitRow][state.unitCol] = 1;
  state.startCol = windowBound(state.unitCol, -state.neighbourX);
  state.endCol = windowBound(state.unitCol, state.neighbourX);
  state.startRow = windowBound(state.unitRow, -state.neighbourY);
  state.endRow = windowBound(state.unitRow, state.neighbourY);
  for (int c = state.startCol; c <= state.endCol; ++c) {
    for (int r = state.startRow; r <= state.endRow; ++r) {
      state.loopCol = static_cast<std::int16_t>(c);
      state.loopRow = static_cast<std::int16_t>(r);
      cellToUnit();
      const int n = state.flatIndex;
      if (n != u) {
        state.activation[n] = state.activation[n] - state.inhibition;
        state.fired[n] = 0;
      }
    }
  }
}

void learn() {
  const int u = state.currentUnit;
  for (int i = 1; i <= state.inputCount; ++i) {
    state.weights[u][i] =
        Real(state.fired[u]) * state.learningRate * state.inputVector[i] + state.weights[u][i];
    state.weightSum = state.weightSum + state.weights[u][i];
  }
  // A row summing to 0 (only with negative parameters) has no scale factor: it stays.
  if (state.weightSum == Real(0)) return;
  state.weightSum = state.normalization / state.weightSum;
  for (int i = 1; i <= state.inputCount; ++i) {
    state.weights[u][i] = state.weights[u][i] * state.weightSum;
  }
}
