#include "screens/bars_and_meters.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/network_display.h"
#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/session/animation.h"
#include "platform/session/run_progress.h"
#include "screens/training_screen.h"

namespace {

// Base lines of the three plates' bar diagrams.
constexpr int kInputPlateBase = 320;
constexpr int kHiddenPlateBase = 200;
constexpr int kOutputPlateBase = 68;

// The firing meters: unit u's column is x = u + 10 (units 1 to 64: x 11 to 74), 70 pixels
// above its network's base line.
constexpr int kMeterColumnOffset = 10;
constexpr int kMeterHeight = 70;
constexpr int kNetwork1MeterBase = 355;
constexpr int kNetwork2MeterBase = 160;

// The rule the bars' skips (BarsDrawn) and the meters' (MeterColumns) rest on: no meter
// pixel is a pixel that the hidden or output bars or their panel cells draw. The meters
// stand at x 11 to 74, the plates' bars right of x 130 and the panels right of x 550, so a
// meter drawn between two cycles leaves the bars as they were, and the bars leave the
// meters. A meter moved onto a plate breaks the skips; the bars-and-meters test checks the
// rule pixel by pixel.

// The scheme of every bar diagram. `cellHeight(r, c, h)` gives the height of bar (r, c)
// from the height of the bar before it (a cell that is neither on nor off keeps it) and
// may mark the cell's winner in the panels first. The running edges move one pixel left
// after each of the 64 bars, not per row: that is what slants the rows on the plate.
template <class CellHeight>
void drawBarDiagram(int base, int firstHeight, CellHeight&& cellHeight) {
  int left = 170;
  int right = 175;
  int h = firstHeight;
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= kSheetSide; ++c) {
      h = cellHeight(r, c, h);
      // The pattern's number is its colour as it stands: above 15 the surface shows it
      // by its low four bits.
      setfillstyle(kSolidFill, state.patternColour);
      bar3d(left + 24 * c, base + 8 * r - h, right + 24 * c, base + 8 * r, 2, 1);
      --left;
      --right;
    }
  }
}

// A winner-map cell: 1 is on, 0 is off, anything else keeps the height before it.
int winnerHeight(int r, int c, int previous, int onHeight) {
  const std::int16_t value = state.winnerGrid[r][c];
  if (value == 1) return onHeight;
  if (value == 0) return 0;
  return previous;
}

// Two winner grids alike, in whole words: the page's memcmp compares byte by byte, and
// every cycle asks.
bool sameWinners(const FlagGrid& a, const FlagGrid& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  static_assert(sizeof(FlagGrid) % 8 == 0, "whole words");
  std::uint64_t differ = 0;
  for (std::size_t at = 0; at < sizeof(FlagGrid); at += 8) {
    std::uint64_t wordX;
    std::uint64_t wordY;
    std::memcpy(&wordX, x + at, sizeof wordX);
    std::memcpy(&wordY, y + at, sizeof wordY);
    differ |= wordX ^ wordY;
  }
  return differ == 0;
}

bool sameViewport(const ViewPort& a, const ViewPort& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
         a.clip == b.clip;
}

// The one surface, found once: every meter asks it several things.
const Surface& screen = screenSurface();

// Pixels drawn in a viewport are still as drawn while the surface's draw count moved only
// by drawings that keep off them (the rule above) and the viewport is the same.
struct DrawnPixels {
  bool valid = false;
  std::uint64_t drawCount = 0;  // of the surface, right after them
  ViewPort viewport{};

  bool untouched() const {
    return valid && screen.drawCount() == drawCount &&
           sameViewport(viewport, screen.settings().viewport);
  }
  void drawnNow() {
    valid = true;
    drawCount = screen.drawCount();
    viewport = screen.settings().viewport;
  }
};

// Runs `draw`, which keeps off the pixels of `others`: those untouched before still are.
template <class Draw, class... Others>
void drawKeepingOff(Draw&& draw, Others&... others) {
  const bool untouched[] = {others.untouched()...};
  draw();
  const std::uint64_t drawCount = screen.drawCount();
  std::size_t i = 0;
  ((others.drawCount = untouched[i++] ? drawCount : others.drawCount), ...);
}

// The hidden bars change only when a unit of Network 1 wins a cell, and the output bars
// only when a unit of Network 2 does, but they are drawn at the end of every cycle and
// every step. Drawing a diagram is the same sequence of opaque writes whenever the winners,
// the pattern colour, the colour in force at the start, the line width and the viewport
// are the same, so a repeat over pixels that nothing touched since leaves every pixel as it
// is and is skipped. Between two cycles or steps only the meters draw, in their columns
// left of the plates.
struct BarsDrawn {
  DrawnPixels pixels;
  FlagGrid winners;
  std::int16_t patternColour;
  int colourBefore;
  int lineThickness;
  int colourAfter, fillPatternAfter, fillColourAfter;

  bool sameAsNow() const {
    const SurfaceSettings& now = screen.settings();
    return pixels.untouched() && patternColour == state.patternColour &&
           colourBefore == now.colour && lineThickness == now.lineThickness &&
           sameWinners(winners, state.winnerGrid);
  }
  // Right after the drawing, given the colour in force before it.
  void remember(int colour) {
    const SurfaceSettings& now = screen.settings();
    winners = state.winnerGrid;
    patternColour = state.patternColour;
    colourBefore = colour;
    lineThickness = now.lineThickness;
    colourAfter = now.colour;
    fillPatternAfter = now.fillPattern;
    fillColourAfter = now.fillColour;
    pixels.drawnNow();
  }
  // A repeat skipped: the settings as the drawing left them.
  void leaveSettings() const {
    setcolor(colourAfter);
    setfillstyle(fillPatternAfter, fillColourAfter);
  }
};
BarsDrawn hiddenBarsDrawn;
BarsDrawn outputBarsDrawn;

// 50 times the activation cut toward zero, formed in the build's own arithmetic; beyond
// the 16-bit range the height saturates.
constexpr int kMeterScale = 50;
std::int16_t meterHeight(const Real& activation) {
  return truncMultipleToInt16(kMeterScale, activation);
}

// What the meter columns show, so that a meter writes only the pixels that change: the
// height each column was last drawn at, good while its pixels are untouched. A meter
// stays the same two drawing operations either way (one may cover no pixel), so the draw
// count, the window's ticks and every picture taken between them are as they were.
struct MeterColumns {
  static constexpr std::int16_t kUnknown = -1;
  DrawnPixels pixels;
  std::int16_t heights[2][kUnitCount + 1];  // [network - 1][unit]

  // Before a meter: what its column shows, or kUnknown.
  std::int16_t shownHeight(int network, int unit) {
    if (!pixels.untouched()) {
      for (auto& network : heights) {
        for (std::int16_t& height : network) height = kUnknown;
      }
      pixels.drawnNow();
    }
    return heights[network - 1][unit];
  }
};
MeterColumns meterColumns;

// The column of one unit's firing meter above the base line y: h black pixels from the
// bottom, light red up to 70. A negative height leaves the column as it was.
void drawMeter(int network, int baseY) {
  const int unit = state.currentUnit;
  std::int16_t h = meterHeight(state.activation[unit]);
  if (h < 0) return;
  if (h > 67) h = 67;
  const int x = unit + kMeterColumnOffset;
  const bool known = unit >= 1 && unit <= kUnitCount;
  const std::int16_t shown = known ? meterColumns.shownHeight(network, unit) : MeterColumns::kUnknown;
  const auto drawColumn = [&] {
    if (shown == MeterColumns::kUnknown) {
      putpixelColumn(x, baseY - h, baseY - 1, kBlack);
      putpixelColumn(x, baseY - kMeterHeight, baseY - h - 1, kLightRed);
    } else {
      // Black rises from the height shown to h, or light red comes down from it to h.
      putpixelColumn(x, baseY - h, baseY - shown - 1, kBlack);
      putpixelColumn(x, baseY - shown, baseY - h - 1, kLightRed);
    }
  };
  if (!known) {  // off the meters' columns, maybe on a plate
    drawColumn();
    return;
  }
  drawKeepingOff(drawColumn, hiddenBarsDrawn.pixels, outputBarsDrawn.pixels);
  meterColumns.heights[network - 1][unit] = h;
  meterColumns.pixels.drawCount = screen.drawCount();
}

// A bar diagram drawn beside the meters and kept for its repeat, unless it is one.
template <class CellHeight>
void drawBarsOnce(BarsDrawn& drawn, int base, int firstHeight, CellHeight&& cellHeight) {
  if (drawn.sameAsNow()) {
    drawn.leaveSettings();
    return;
  }
  const int colour = screen.getcolor();
  drawKeepingOff([&] { drawBarDiagram(base, firstHeight, cellHeight); }, meterColumns.pixels);
  drawn.remember(colour);
}

}  // namespace

void drawInputBars() {
  setcolor(kLightRed);
  drawBarDiagram(kInputPlateBase, 0, [](int r, int c, int previous) {
    const Real& value = state.patternGrid[r][c];
    if (value == Real(1)) return 15;
    if (value == Real(0)) return 0;
    return previous;
  });
}

void drawHiddenBars() {
  setcolor(kLightRed);
  drawBarsOnce(hiddenBarsDrawn, kHiddenPlateBase, 0, [](int r, int c, int previous) {
    if (state.winnerGrid[r][c] == 1) {
      setfillstyle(kSolidFill, state.patternColour);
      fillPanelCell(kHiddenPanelY, r, c);
      fillPanelCell(kHiddenMixboxY, r, c);
    }
    return winnerHeight(r, c, previous, 15);
  });
  animationStep();  // the end of a cycle of Network 1
}

void drawFlatOutputBars() {
  drawBarDiagram(kOutputPlateBase, 0, [](int, int, int) { return 0; });
}

void drawOutputBars() {
  // No colour at the start: the bars before the first winner keep the outline colour in
  // force, black after the Network 2 box.
  drawBarsOnce(outputBarsDrawn, kOutputPlateBase, 20, [](int r, int c, int previous) {
    if (state.winnerGrid[r][c] == 1) {
      setcolor(state.patternColour);
      setfillstyle(kSolidFill, state.patternColour);
      fillPanelCell(kOutputPanelY, r, c);
      fillPanelCell(kOutputMixboxY, r, c);
    }
    return winnerHeight(r, c, previous, 20);
  });
  animationStep();  // the end of a step of Network 2
}

void drawNetwork1Meter() { drawMeter(1, kNetwork1MeterBase); }

void drawNetwork2Meter() { drawMeter(2, kNetwork2MeterBase); }

namespace {

// The end of a cycle of Network 1: the progress report learns it before the bars show it,
// so that a title drawn while they are shown has it.
void endNetwork1Cycle() {
  reportNetwork1Cycle(state.cycle);
  drawHiddenBars();
}

}  // namespace

void installNetworkDisplay() {
  networkDisplay = {drawNetwork1Meter, endNetwork1Cycle, drawNetwork2Meter, drawOutputBars};
}
