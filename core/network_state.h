// NetworkState: the one global record of parameters, sizes, counters, unit vectors,
// grids and weight matrices that every part of the program reads and writes directly.
#pragma once

#include <cstdint>

#include "core/real.h"

// A fixed-size array indexed from 1, as every array of the record is.
template <class T, int N>
struct OneBased {
  T items[N];
  T& operator[](int i) { return items[i - 1]; }
  const T& operator[](int i) const { return items[i - 1]; }
  static constexpr int size() { return N; }
};

struct Date {
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t day;
};

struct MenuBox {
  std::int16_t left;
  std::int16_t right;
  std::int16_t top;
  std::int16_t bottom;
};

constexpr int kSheetSide = 8;
constexpr int kUnitCount = 64;

using RealGrid = OneBased<OneBased<Real, kSheetSide>, kSheetSide>;      // [row][column]
using FlagGrid = OneBased<OneBased<std::int16_t, kSheetSide>, kSheetSide>;
using WeightMatrix = OneBased<OneBased<Real, kUnitCount>, kUnitCount>;  // [unit][input]

// The fields in declaration order; 16-bit fields wrap as 16-bit integers do.
struct NetworkState {
  Real weightSum;
  Real learningRate;
  Real maxActivation;
  Real inhibition;
  Real maxRandom;
  Real normalization;
  Date today;
  std::int16_t maxX, maxY;
  std::int16_t keyCode;
  std::int16_t inputCount;
  std::int16_t menuItem;
  std::int16_t winner;
  std::int16_t stage;
  std::int16_t epoch;
  std::int16_t net2Epochs;
  std::int16_t fileSelector;
  std::int16_t net1Cycles;
  std::int16_t patternNo;
  std::int16_t patternColour;
  std::int16_t net1UnitCount;
  std::int16_t net2UnitCount;
  std::int16_t patternCount;
  std::int16_t gridRows;
  std::int16_t gridCols;
  std::int16_t unitIndex;
  std::int16_t flatIndex;
  std::int16_t unitCol, unitRow;
  std::int16_t startCol, endCol, startRow, endRow;
  std::int16_t neighbourX;
  std::int16_t neighbourY;
  std::int16_t loopCol, loopRow;
  MenuBox menuBox;
  std::int32_t randomSeed;
  std::int16_t sumFirings;
  std::int16_t cycle;
  std::int16_t trained;
  std::int16_t currentUnit;
  OneBased<std::int16_t, kUnitCount> fired;
  OneBased<std::int16_t, kUnitCount> fireCount;
  OneBased<Real, kUnitCount> inputVector;
  OneBased<Real, kUnitCount> activation;
  RealGrid patternGrid;
  FlagGrid winnerGrid;
  WeightMatrix weights;
  WeightMatrix initialWeights;
  char lastKey;
  std::int16_t graphDriver, graphMode;
  std::int16_t maxColour;
};

// The one instance, for the whole life of the process.
extern NetworkState state;

void setDefaults();
void clearUnits();
void clearGrids();
void clearWeights();
void clearWinnerGrid();
void unitToCell();
void cellToUnit();

// A counting loop from `first` to `last` that runs last - first + 1 times (none when
// last < first) and leaves `counter` at `last`, even when `last` is 32767.
template <class Body>
void countFromTo(std::int16_t& counter, int first, int last, Body&& body) {
  if (first > last) return;
  for (int i = first;; ++i) {
    counter = static_cast<std::int16_t>(i);
    body();
    if (i == last) break;
  }
}
