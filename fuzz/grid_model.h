// The grid readers' targets: the training screen as a Run draws it, the marks a reader
// must leave (drawn by the model on a copy of the surface), and the comparisons.
#pragma once

#include <cstring>

#include "core/network_state.h"
#include "fuzz/harness.h"
#include "platform/picture/graphics.h"
#include "screens/command_screens.h"
#include "screens/training_screen.h"

// A cell the reader must leave alone keeps this value.
inline const Real kUnreadCell = Real(0.5);

// Defaults, and the training screen drawn in the work area as at the start of a Run.
// Drawn once; every later input starts from a copy of that surface, settings included.
inline void drawTrainingScreenAfresh() {
  setDefaults();
  clearGrids();
  clearWeights();
  clearUnits();
  setgraphmode(VGAHI);
  state.maxColour = static_cast<std::int16_t>(getmaxcolor());
  state.maxX = static_cast<std::int16_t>(getmaxx());
  state.maxY = static_cast<std::int16_t>(getmaxy());
  static Surface trainingScreen;
  static bool drawn = false;
  if (!drawn) {
    showStatus(" ");
    drawTrainingScreen();
    trainingScreen = screenSurface();
    drawn = true;
  }
  screenSurface() = trainingScreen;
}

inline void markGridUnread() {
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) state.patternGrid[row][column] = kUnreadCell;
  }
}

// What one character does to the model's grid: "0" and "1" set the cell, anything else
// leaves it.
inline void modelCell(RealGrid& grid, int row, int column, int character) {
  if (character == '0') grid[row][column] = Real(0);
  if (character == '1') grid[row][column] = Real(1);
}

inline void expectGrid(const RealGrid& expected, int pattern) {
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const Real actual = state.patternGrid[row][column];
      FUZZ_CHECK(actual == expected[row][column], "pattern %d cell [%d, %d] is %.3f, not %.3f",
                 pattern, row, column, static_cast<double>(actual),
                 static_cast<double>(expected[row][column]));
    }
  }
}

// A marked panel cell, as the model draws it.
inline void modelPanelCell(Surface& surface, int panelTop, int row, int column) {
  surface.setfillstyle(1, 0);
  surface.bar(550 + 8 * column, panelTop + 8 * row, 558 + 8 * column, panelTop + 8 + 8 * row);
}

inline void expectSurface(const Surface& expected, const char* after) {
  const Surface& actual = screenSurface();
  for (int y = 0; y < kScreenHeight; ++y) {
    if (std::memcmp(actual.row(y), expected.row(y), kScreenWidth) == 0) continue;
    for (int x = 0; x < kScreenWidth; ++x) {
      FUZZ_CHECK(actual.pixel(x, y) == expected.pixel(x, y),
                 "after %s: pixel (%d, %d) is colour %d, the model gives %d", after, x, y,
                 actual.pixel(x, y), expected.pixel(x, y));
    }
  }
  FUZZ_CHECK(actual.settings().colour == expected.settings().colour &&
                 actual.settings().fillPattern == expected.settings().fillPattern &&
                 actual.settings().fillColour == expected.settings().fillColour,
             "after %s: drawing colour %d and fill %d/%d, the model gives %d and %d/%d", after,
             actual.settings().colour, actual.settings().fillPattern, actual.settings().fillColour,
             expected.settings().colour, expected.settings().fillPattern,
             expected.settings().fillColour);
}
