// Network 1 on one pattern with the defaults, as a pass runs it for each pattern
// (clear, normalise, restore the start weights, 150 cycles): once with nothing drawn and
// once drawing the live meters and bars into the screen surface.
#include <benchmark/benchmark.h>

#include "core/competitive_layer.h"
#include "core/network_display.h"
#include "core/network_state.h"
#include "core/normalisation.h"
#include "core/random_weights.h"
#include "platform/picture/graphics.h"
#include "screens/bars_and_meters.h"

namespace {

constexpr const char* kLetterA[kSheetSide] = {"00111100", "01000010", "10000001", "10000001",
                                              "11111111", "10000001", "10000001", "10000001"};

void startUp() {
  setDefaults();
  clearGrids();
  clearWeights();
  clearUnits();
  initRandomWeights();
}

void onePattern() {
  clearUnits();
  clearGrids();
  state.sumFirings = 0;
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= kSheetSide; ++c) {
      state.patternGrid[r][c] = kLetterA[r - 1][c - 1] == '1' ? Real(1.0) : Real(0.0);
    }
  }
  normaliseInput();
  restoreWeights();
  runNetwork1();
}

void runPatterns(benchmark::State& bench) {
  for (auto _ : bench) {
    onePattern();
    benchmark::DoNotOptimize(state.winnerGrid);
  }
  bench.counters["sumFirings"] = state.sumFirings;
}

void BM_RunNetwork1WithoutDisplay(benchmark::State& bench) {
  startUp();
  networkDisplay = noNetworkDisplay();
  runPatterns(bench);
}
BENCHMARK(BM_RunNetwork1WithoutDisplay)->Unit(benchmark::kMillisecond);

void BM_RunNetwork1DrawingTheScreen(benchmark::State& bench) {
  startUp();
  setgraphmode(VGAHI);
  setviewport(1, 1, kScreenWidth - 3, kScreenHeight - 16, 1);  // the work area
  state.patternColour = 1;
  installNetworkDisplay();
  runPatterns(bench);
  networkDisplay = noNetworkDisplay();
}
BENCHMARK(BM_RunNetwork1DrawingTheScreen)->Unit(benchmark::kMillisecond);

}  // namespace
