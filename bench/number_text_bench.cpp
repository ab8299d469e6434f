// The weights' text as a Run writes it after every pattern (3 decimals), a number at a
// time: straight from the binary parts, and by way of the decimal expansion.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "core/real.h"

namespace {

constexpr int kWeightCount = 64 * 64;

// Weights in the range a Run's weight dumps show (0 to 0.04), from a fixed linear
// congruential sequence so that every run measures the same numbers.
std::array<Real, kWeightCount> makeWeights() {
  std::array<Real, kWeightCount> weights;
  std::uint32_t seed = 221591;
  for (Real& weight : weights) {
    seed = seed * 1664525U + 1013904223U;
    weight = Real(static_cast<double>(seed >> 8) / (1 << 24) * 0.04);
  }
  return weights;
}

template <class Write>
void writeEvery(benchmark::State& state, Write write) {
  const std::array<Real, kWeightCount> weights = makeWeights();
  char text[kNumberTextSize];
  for (auto _ : state) {
    for (const Real weight : weights) {
      benchmark::DoNotOptimize(write(weight, text));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kWeightCount);
}

void direct(benchmark::State& state) {
  writeEvery(state, [](Real weight, char (&text)[kNumberTextSize]) {
    return formatFixed(weight, 0, 3, text);
  });
}
BENCHMARK(direct);

void byExpansion(benchmark::State& state) {
  writeEvery(state, [](Real weight, char (&text)[kNumberTextSize]) {
    return formatFixed(decimalExpansion(weight), 0, 3, text);
  });
}
BENCHMARK(byExpansion);

}  // namespace
