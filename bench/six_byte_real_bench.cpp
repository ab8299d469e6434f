// Throughput of SixByteReal arithmetic in the shape the networks use it: a unit's
// activation is a 64-term dot product of inputs and weights, each term rounded.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "core/six_byte_real.h"

namespace {

constexpr int kTerms = 64;

// Inputs and weights in the ranges of a normalised pattern and a weight row, from a
// fixed linear congruential sequence so that every run measures the same numbers.
struct Row {
  std::array<SixByteReal, kTerms> inputs;
  std::array<SixByteReal, kTerms> weights;
};

Row makeRow() {
  Row row;
  std::uint32_t seed = 221591;
  for (int i = 0; i < kTerms; ++i) {
    seed = (seed * 1029U + 221591U) % 1048576U;
    row.inputs[static_cast<std::size_t>(i)] = SixByteReal(i % 3 == 0 ? 0.125 : 0.0);
    row.weights[static_cast<std::size_t>(i)] =
        SixByteReal(static_cast<int>(seed)) / SixByteReal(1048576 * 32);
  }
  return row;
}

void dotProduct(benchmark::State& state) {
  const Row row = makeRow();
  for (auto _ : state) {
    SixByteReal sum;
    for (int i = 0; i < kTerms; ++i) {
      sum += row.inputs[static_cast<std::size_t>(i)] * row.weights[static_cast<std::size_t>(i)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTerms);
}
BENCHMARK(dotProduct);

// Every term with a non-zero input, so no multiplication takes the zero shortcut.
void denseDotProduct(benchmark::State& state) {
  Row row = makeRow();
  for (int i = 0; i < kTerms; ++i) {
    row.inputs[static_cast<std::size_t>(i)] = row.weights[static_cast<std::size_t>(kTerms - 1 - i)];
  }
  for (auto _ : state) {
    SixByteReal sum;
    for (int i = 0; i < kTerms; ++i) {
      sum += row.inputs[static_cast<std::size_t>(i)] * row.weights[static_cast<std::size_t>(i)];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTerms);
}
BENCHMARK(denseDotProduct);

// The row scaling of the start weights: one division, then 64 products.
void scaleRow(benchmark::State& state) {
  const Row row = makeRow();
  for (auto _ : state) {
    SixByteReal sum;
    for (const SixByteReal weight : row.weights) {
      sum += weight;
    }
    const SixByteReal factor = SixByteReal(1) / sum;
    std::array<SixByteReal, kTerms> scaled;
    for (int i = 0; i < kTerms; ++i) {
      scaled[static_cast<std::size_t>(i)] = row.weights[static_cast<std::size_t>(i)] * factor;
    }
    benchmark::DoNotOptimize(scaled);
  }
  state.SetItemsProcessed(state.iterations() * kTerms);
}
BENCHMARK(scaleRow);

}  // namespace
