#include "core/random_weights.h"

#include "core/network_state.h"

SixByteReal nextRandom(std::int32_t& seed) {
  // The seed has at most 20 significant bits, so the draw is exact.
  const auto magnitude = static_cast<std::uint64_t>(seed < 0 ? -std::int64_t{seed} : seed);
  const SixByteReal draw = SixByteReal::nearest(seed < 0, magnitude, -20);
  // 32-bit arithmetic as the generator is defined; for seeds of 0..1048575 the
  // intermediate stays below 2^31, and any other seed wraps instead of overflowing.
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) * 1029U + 221591U);
  seed = next % 1048576;
  return draw;
}

void initRandomWeights() {
  state.randomSeed = 0;
  nextRandom(state.randomSeed);  // the draw of seed 0 is discarded
  for (int u = 1; u <= state.net1UnitCount; ++u) {
    state.weightSum = Real(0);
    for (int i = 1; i <= state.inputCount; ++i) {
      // v is a 48-bit value in both programs; the row sum adds v, not the stored weight.
      SixByteReal v = nextRandom(state.randomSeed) * state.maxRandom;
      state.weights[u][i] = v;
      state.weightSum = state.weightSum + v;
    }
    // A row summing to 0 (maxRandom 0) has no scale factor: it stays as drawn.
    const bool scalable = !(state.weightSum == Real(0));
    if (scalable) state.weightSum = state.normalization / state.weightSum;
    for (int i = 1; i <= state.inputCount; ++i) {
      if (scalable) state.weights[u][i] = state.weights[u][i] * state.weightSum;
      state.initialWeights[u][i] = state.weights[u][i];
    }
  }
}

void restoreWeights() {
  for (int u = 1; u <= state.net1UnitCount; ++u) {
    for (int i = 1; i <= state.inputCount; ++i) state.weights[u][i] = state.initialWeights[u][i];
  }
}
