#include "core/association_layer.h"

#include "core/competitive_layer.h"
#include "core/network_display.h"
#include "core/network_state.h"

namespace {

void evaluateUnit() {
  state.fired[state.currentUnit] = 0;
  accumulateInput();
  trackMaximum();
  networkDisplay.network2Meter();
}

void trackAndShowUnit() {
  state.fired[state.currentUnit] = 0;
  trackMaximum();
  networkDisplay.network2Meter();
}

void clearActivation() { state.activation[state.currentUnit] = Real(0); }

// One winner-take-all step; training counts the winner and lets it learn, recall does
// neither.
void associationStep(bool training) {
  state.maxActivation = Real(0);
  state.winner = 0;
  // No unit's input sum reads what another unit's tracking or meter writes.
  if (accumulateInputs(1, state.net2UnitCount)) {
    countFromTo(state.currentUnit, 1, state.net2UnitCount, trackAndShowUnit);
  } else {
    countFromTo(state.currentUnit, 1, state.net2UnitCount, evaluateUnit);
  }
  if (state.maxActivation > Real(0)) {
    const int w = state.winner;
    state.fired[w] = 1;
    if (training) {
      state.fireCount[w] = static_cast<std::int16_t>(state.fireCount[w] + 1);
      state.sumFirings = static_cast<std::int16_t>(state.sumFirings + 1);
    }
    countFromTo(state.currentUnit, 1, state.net2UnitCount, clearActivation);
    state.currentUnit = state.winner;
    if (training) {
      state.weightSum = Real(0);
      learn();
    }
    state.fired[w] = 0;
    state.unitIndex = state.winner;
    unitToCell();
    state.winnerGrid[state.unitRow][state.unitCol] = 1;
  }
  networkDisplay.outputBars();
}

}  // namespace

void trackMaximum() {
  const int u = state.currentUnit;
  // Strictly greater: the lowest unit keeps a tie.
  if (state.activation[u] > state.maxActivation) {
    state.maxActivation = state.activation[u];
    state.winner = state.currentUnit;
  }
}

void trainNetwork2() { associationStep(true); }

void recallNetwork2() { associationStep(false); }
