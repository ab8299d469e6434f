// Shared set-up of the network core tests: the record as start-up leaves it, no live
// display, and range handlers that record an error instead of stopping the program.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>

#include "core/network_display.h"
#include "core/network_state.h"
#include "core/real.h"

inline long double valueOf(const Real& r) { return static_cast<long double>(r); }

// The stored bits, where a value's sign of zero shows.
inline std::uint64_t bitsOf(const Real& r) {
#if ZORVANE_REAL48
  return r.bits48();
#else
  return std::bit_cast<std::uint32_t>(r.value());
#endif
}

// Each display call counted, so a test can see what a network asked to draw.
struct DisplayCalls {
  int network1Meter = 0;
  int hiddenBars = 0;
  int network2Meter = 0;
  int outputBars = 0;
};
inline DisplayCalls displayCalls;

inline NetworkDisplay countingDisplay() {
  return {[] { ++displayCalls.network1Meter; }, [] { ++displayCalls.hiddenBars; },
          [] { ++displayCalls.network2Meter; }, [] { ++displayCalls.outputBars; }};
}

inline int rangeErrors = 0;
inline void recordRangeError(int) { ++rangeErrors; }

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setDefaults();
    clearGrids();
    clearWeights();
    clearUnits();
    displayCalls = {};
    networkDisplay = countingDisplay();
    rangeErrors = 0;
    SixByteReal::setRangeHandler(recordRangeError);
#if !ZORVANE_REAL48
    Single::setRangeHandler(recordRangeError);
#endif
  }
  void TearDown() override {
    networkDisplay = noNetworkDisplay();
    SixByteReal::setRangeHandler(nullptr);
#if !ZORVANE_REAL48
    Single::setRangeHandler(nullptr);
#endif
  }

  // Sets patternGrid from eight rows of '0' and '1'.
  static void setPattern(const char* const (&rows)[kSheetSide]) {
    for (int r = 1; r <= kSheetSide; ++r) {
      for (int c = 1; c <= kSheetSide; ++c) {
        state.patternGrid[r][c] = rows[r - 1][c - 1] == '1' ? Real(1.0) : Real(0.0);
      }
    }
  }

  static long double rowSum(const WeightMatrix& m, int u) {
    long double sum = 0;
    for (int i = 1; i <= kUnitCount; ++i) sum += valueOf(m[u][i]);
    return sum;
  }

  static bool rowEquals(const WeightMatrix& a, const WeightMatrix& b, int u) {
    for (int i = 1; i <= kUnitCount; ++i) {
      if (!(a[u][i] == b[u][i])) return false;
    }
    return true;
  }
};

// True when `actual` agrees with a figure given to six significant digits, within one
// unit of the sixth digit (the figures are cut in one program and rounded in the other).
inline ::testing::AssertionResult agreesToSixDigits(long double actual, long double figure) {
  const long double unit = std::pow(10.0L, std::floor(std::log10(std::fabs(figure))) - 5);
  if (std::fabs(actual - figure) <= unit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::setprecision(12) << static_cast<double>(actual) << " is not "
         << static_cast<double>(figure) << " to six digits";
}
