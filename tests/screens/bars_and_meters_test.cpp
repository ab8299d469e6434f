// The bar diagrams and the firing meters on a training screen set up as for a pattern;
// coordinates in the checks are screen coordinates (work area + 1).
#include "screens/bars_and_meters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "app/start_up.h"
#include "core/network_display.h"
#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/session/run_progress.h"
#include "platform/system/console.h"
#include "screen_test_support.h"
#include "screens/command_screens.h"
#include "screens/training_screen.h"

namespace {

constexpr int sx(int x) { return x + 1; }
constexpr int sy(int y) { return y + 1; }

constexpr int kColour = 3;  // the pattern colour of the tests

class BarsAndMetersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installKeys("");
    setProgramArguments(0, nullptr);
    startUp();
    setgraphmode(state.graphMode);
    showStatus("");
    drawTrainingScreen();
    showStatus("");
    drawGridPanels();
    drawLayerDiagram();
    drawNetwork1Box();
    drawNetwork2Box();
    clearGrids();
    clearUnits();
    state.patternColour = kColour;
  }
};

int workPixel(int x, int y) { return screenPixel(sx(x), sy(y)); }

// Left edge of the front face of bar (r, c): 179 + 23c - 8r.
int barLeft(int r, int c) { return 179 + 23 * c - 8 * r; }

// Cell (r, c) of a panel whose top offset is panelY, all of one colour.
void expectCell(int panelY, int r, int c, int colour) {
  expectRegion(sx(550 + 8 * c), sy(panelY + 8 * r), sx(558 + 8 * c), sy(panelY + 8 + 8 * r),
               colour);
}

struct MeterCase {
  double activation;
  int black;  // -1: nothing drawn
};

TEST_F(BarsAndMetersTest, FiringMeterColumnsFollowTheActivation) {
  const MeterCase cases[] = {
      {0.0, 0},  {0.5, 25},  {1.0, 50},  {0.999, 49},  {1.4, 67},
      {2.0, 67}, {-0.01, 0}, {-0.5, -1}, {1000.0, 67}, {-1000.0, -1},
  };
  struct Meter {
    const char* name;
    void (*draw)();
    int base;
  };
  const Meter meters[] = {{"Network 1", drawNetwork1Meter, 355},
                          {"Network 2", drawNetwork2Meter, 160}};
  for (const Meter& meter : meters) {
    for (const int unit : {1, 64}) {
      for (const MeterCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << meter.name << ", unit " << unit << ", activation " << c.activation);
        const int x = unit + 10;  // unit 1 in column 11, unit 64 in column 74
        for (int column = x - 1; column <= x + 1; ++column) {
          for (int k = 0; k <= 72; ++k) putpixel(column, meter.base - k, 5);
        }
        setcolor(2);
        setfillstyle(1, 6);
        state.activation[unit] = Real(c.activation);
        state.currentUnit = static_cast<std::int16_t>(unit);
        meter.draw();

        int wrong = 0;
        for (int k = 1; k <= 70; ++k) {
          const int expected = c.black < 0 ? 5 : (k <= c.black ? 0 : 12);
          wrong += workPixel(x, meter.base - k) != expected;
        }
        EXPECT_EQ(wrong, 0);
        // Only the 70 pixels above the base line of its own column.
        EXPECT_EQ(workPixel(x, meter.base), 5);
        EXPECT_EQ(workPixel(x, meter.base - 71), 5);
        for (int k = 0; k <= 72; ++k) {
          wrong += workPixel(x - 1, meter.base - k) != 5;
          wrong += workPixel(x + 1, meter.base - k) != 5;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(screenSurface().settings().colour, 2);
        EXPECT_EQ(screenSurface().settings().fillColour, 6);
      }
    }
  }
}

void fillPatternGrid(double value) {
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) state.patternGrid[r][c] = Real(value);
  }
}

TEST_F(BarsAndMetersTest, InputBarsStandOnTheInputPlate) {
  fillPatternGrid(1.0);
  drawInputBars();
  // On bars, 15 high: row 1 column 1 spans x 194..199, y 313..328; row 8 column 8 spans
  // x 299..304, y 369..384. Outlined light red, filled in the pattern's colour.
  for (const int left : {194, 299}) {
    const int top = left == 194 ? 313 : 369;
    SCOPED_TRACE(left);
    expectRegion(sx(left), sy(top), sx(left + 5), sy(top), 12);
    expectRegion(sx(left), sy(top + 15), sx(left + 5), sy(top + 15), 12);
    expectRegion(sx(left), sy(top), sx(left), sy(top + 15), 12);
    expectRegion(sx(left + 5), sy(top), sx(left + 5), sy(top + 15), 12);
    expectRegion(sx(left + 1), sy(top + 1), sx(left + 4), sy(top + 14), kColour);
  }
  EXPECT_EQ(screenSurface().settings().colour, 12);
  EXPECT_EQ(screenSurface().settings().fillPattern, 1);
  EXPECT_EQ(screenSurface().settings().fillColour, kColour);

  // Off bars are flat: row 8 column 8 is the single row y 384, x 299..304.
  drawLayerDiagram();
  fillPatternGrid(0.0);
  drawInputBars();
  expectRegion(sx(299), sy(384), sx(304), sy(384), 12);
  EXPECT_EQ(workPixel(301, 370), 15);
  EXPECT_EQ(workPixel(301, 385), 15);
}

TEST_F(BarsAndMetersTest, AnInputCellNeitherOnNorOffKeepsTheHeightBeforeIt) {
  struct Case {
    double first, second, third;
    bool on[3];  // bars (1,1), (1,2), (1,3)
  };
  const Case cases[] = {
      {0.5, 0.0, 0.0, {false, false, false}},  // the first bar starts flat
      {1.0, 0.5, 0.0, {true, true, false}},
      {1.0, 0.0, 0.5, {true, false, false}},
      {0.5, 1.0, 0.25, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.third);
    drawLayerDiagram();
    fillPatternGrid(0.0);
    state.patternGrid[1][1] = Real(c.first);
    state.patternGrid[1][2] = Real(c.second);
    state.patternGrid[1][3] = Real(c.third);
    drawInputBars();
    for (int column = 1; column <= 3; ++column) {
      // y 316 lies inside an on bar and above the plate.
      EXPECT_EQ(workPixel(barLeft(1, column) + 2, 316), c.on[column - 1] ? kColour : 0)
          << "column " << column;
    }
  }
}

struct OutputCase {
  const char* name;
  int winnerRow, winnerColumn;  // 0: no winner
};

TEST_F(BarsAndMetersTest, OutputBarsAreOutlinedInTheColourLeftUntilTheWinner) {
  const OutputCase cases[] = {{"no winner", 0, 0}, {"winner 1,1", 1, 1}, {"winner 2,3", 2, 3}};
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    drawTrainingScreen();
    showStatus("");
    drawGridPanels();
    drawLayerDiagram();
    drawNetwork2Box();  // leaves black in force
    clearWinnerGrid();
    if (c.winnerRow > 0) state.winnerGrid[c.winnerRow][c.winnerColumn] = 1;
    drawOutputBars();

    const int winnerK = c.winnerRow > 0 ? 8 * (c.winnerRow - 1) + c.winnerColumn - 1 : 64;
    int wrong = 0;
    for (int r = 1; r <= 8; ++r) {
      for (int col = 1; col <= 8; ++col) {
        const int k = 8 * (r - 1) + col - 1;
        const int expected = k < winnerK ? 0 : kColour;
        // The bottom row of every front face, on the white output plate.
        for (int x = barLeft(r, col); x <= barLeft(r, col) + 5; ++x) {
          wrong += workPixel(x, 68 + 8 * r) != expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);

    if (c.winnerRow > 0) {
      expectCell(205, c.winnerRow, c.winnerColumn, kColour);
      expectCell(368, c.winnerRow, c.winnerColumn, kColour);
      EXPECT_EQ(screenSurface().settings().colour, kColour);
    } else {
      EXPECT_EQ(workPixel(562, 217), 15);
      EXPECT_EQ(workPixel(562, 380), 15);
      EXPECT_EQ(screenSurface().settings().colour, 0);
    }
    EXPECT_EQ(screenSurface().settings().fillColour, kColour);
  }
}

TEST_F(BarsAndMetersTest, TheWinningOutputBarIsTwentyHigh) {
  state.winnerGrid[1][1] = 1;
  drawOutputBars();
  // Row 1 column 1: x 194..199, y 56..76.
  expectRegion(sx(194), sy(56), sx(199), sy(76), kColour);
  EXPECT_EQ(workPixel(194, 55), 0);
  EXPECT_EQ(workPixel(193, 66), 0);
  EXPECT_EQ(workPixel(200, 66), 0);
}

TEST_F(BarsAndMetersTest, FlatOutputBarsUseTheColourInForce) {
  setcolor(5);
  drawFlatOutputBars();
  int wrong = 0;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      for (int x = barLeft(r, c); x <= barLeft(r, c) + 5; ++x)
        wrong += workPixel(x, 68 + 8 * r) != 5;
      wrong += workPixel(barLeft(r, c) + 2, 68 + 8 * r - 3) == 5;  // flat: nothing above
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(screenSurface().settings().colour, 5);
  EXPECT_EQ(screenSurface().settings().fillColour, kColour);
}

TEST_F(BarsAndMetersTest, HiddenBarsMarkWinnersAndTheMixboxCollectsThem) {
  state.patternColour = 1;
  state.winnerGrid[1][1] = 1;
  drawHiddenBars();
  expectCell(115, 1, 1, 1);
  expectCell(290, 1, 1, 1);
  // The hidden bar of row 1 column 1: x 194..199, y 193..208, outlined light red.
  EXPECT_EQ(workPixel(194, 193), 12);
  EXPECT_EQ(workPixel(199, 208), 12);
  EXPECT_EQ(workPixel(196, 196), 1);
  EXPECT_EQ(screenSurface().settings().colour, 12);
  EXPECT_EQ(screenSurface().settings().fillColour, 1);

  // The next pattern: the grid panels are repainted, the mixbox keeps what it collected.
  drawGridPanels();
  clearWinnerGrid();
  state.patternColour = 2;
  state.winnerGrid[3][3] = 1;
  drawHiddenBars();
  EXPECT_EQ(workPixel(562, 127), 15);  // hidden panel cell (1,1) empty again
  expectCell(115, 3, 3, 2);
  expectCell(290, 1, 1, 1);
  expectCell(290, 3, 3, 2);
}

std::vector<std::uint8_t> screenPixels() {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < kScreenHeight; ++y) {
    pixels.insert(pixels.end(), screenSurface().row(y), screenSurface().row(y) + kScreenWidth);
  }
  return pixels;
}

// The pixels `draw` writes, whatever they held: drawn over two backgrounds, so that a
// pixel written in one background's colour still changes over the other.
std::vector<bool> pixelsWritten(void (*draw)()) {
  const std::uint8_t backgrounds[] = {5, 9};
  std::vector<bool> written(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, false);
  for (const std::uint8_t background : backgrounds) {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) putpixel(x - 1, y - 1, background);
    }
    const std::vector<std::uint8_t> before = screenPixels();
    draw();
    const std::vector<std::uint8_t> after = screenPixels();
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] != before[i]) written[i] = true;
    }
  }
  return written;
}

void fillWinnerGrid(std::int16_t value) {
  for (int r = 1; r <= kSheetSide; ++r) {
    for (int c = 1; c <= kSheetSide; ++c) state.winnerGrid[r][c] = value;
  }
}

// The hidden bars skip a repeat, and the meters write only what changes, because no meter
// pixel is one of the bars': every meter of both networks at full height against the hidden
// and output bars at their tallest and lowest, with every panel cell marked.
TEST_F(BarsAndMetersTest, NoMeterPixelReachesThePixelsOfTheBars) {
  const std::vector<bool> meters = pixelsWritten([] {
    for (int unit = 1; unit <= 64; ++unit) {
      state.currentUnit = static_cast<std::int16_t>(unit);
      state.activation[unit] = Real(1.4);
      drawNetwork1Meter();
      drawNetwork2Meter();
    }
  });
  std::vector<std::vector<bool>> bars;
  for (const std::int16_t winners : {1, 0}) {
    fillWinnerGrid(winners);
    bars.push_back(pixelsWritten(drawHiddenBars));
    bars.push_back(pixelsWritten(drawOutputBars));
  }
  int meterPixels = 0;
  for (std::size_t i = 0; i < meters.size(); ++i) meterPixels += meters[i];
  EXPECT_EQ(meterPixels, 2 * 64 * 70);  // the check sees every meter pixel
  for (const std::vector<bool>& written : bars) {
    int barPixels = 0, shared = 0;
    for (std::size_t i = 0; i < meters.size(); ++i) {
      barPixels += written[i];
      shared += meters[i] && written[i];
    }
    EXPECT_GT(barPixels, 64 * 6);  // at least every front face
    EXPECT_EQ(shared, 0);
  }
}

// A meter after meters and bars writes only what changed in its column, and bars after
// meters skip a repeat; after anything else both draw in whole. Both ways must leave the
// same screen and settings after every step of a long run of meters of both networks, on
// repeated and new heights, negative ones that draw nothing, bars on the same or new
// winners, colours and line widths, covers over the columns and viewports that move or
// cut them. A meter is two drawing operations either way.
TEST_F(BarsAndMetersTest, SkippingWhatIsShownShowsWhatDrawingInWholeShows) {
  const double activations[] = {-1000, -0.5, -0.01, 0, 0.02, 0.5, 0.999, 1, 1.34, 1.4, 5, 1000};
  const int units[] = {1, 2, 33, 63, 64};
  const auto run = [&](bool inWhole) {
    SetUp();
    std::mt19937 random(2026);
    std::vector<std::vector<std::uint8_t>> steps;
    for (int step = 0; step < 500; ++step) {
      const unsigned choice = random() % 100;
      if (choice < 70) {
        const int unit = units[random() % std::size(units)];
        const double activation = activations[random() % std::size(activations)];
        state.currentUnit = static_cast<std::int16_t>(unit);
        state.activation[unit] = Real(activation);
        if (inWhole) putpixel(-5, -5, 1);  // drawn, though off the screen
        const std::uint64_t before = screenSurface().drawCount();
        (random() % 2 == 0 ? drawNetwork1Meter : drawNetwork2Meter)();
        EXPECT_EQ(screenSurface().drawCount() - before, 50 * activation <= -1 ? 0U : 2U) << step;
      } else if (choice < 85) {
        if (random() % 3 == 0) state.winnerGrid[1 + random() % 8][1 + random() % 8] = 1;
        // Few colours, so that a colour in force comes back.
        if (random() % 4 == 0) state.patternColour = static_cast<std::int16_t>(1 + random() % 3 * 8);
        if (random() % 4 == 0) setcolor(static_cast<int>(random() % 3));
        if (random() % 8 == 0) setlinestyle(0, 0, random() % 2 == 0 ? 1 : 3);
        if (random() % 8 == 0) setfillstyle(static_cast<int>(random() % 2), 9);
        if (inWhole) putpixel(-5, -5, 1);
        (random() % 2 == 0 ? drawHiddenBars : drawOutputBars)();
      } else if (choice < 90) {
        setfillstyle(kSolidFill, static_cast<int>(random() % 16));
        const int top = static_cast<int>(random() % 400);
        bar(5, top, 80, top + 30);
        if (random() % 2 == 0) (random() % 2 == 0 ? drawHiddenBars : drawOutputBars)();
      } else if (choice < 95) {
        const int bottom = static_cast<int>(300 + random() % 100);  // may cut Network 1's
        setviewport(1 + static_cast<int>(random() % 2), 1, 638, bottom, 1);
      } else {
        setviewport(1, 1, 638, 478, static_cast<int>(random() % 2));
      }
      std::vector<std::uint8_t> shown = screenPixels();
      const SurfaceSettings& settings = screenSurface().settings();
      for (const int setting : {settings.colour, settings.fillPattern, settings.fillColour}) {
        shown.push_back(static_cast<std::uint8_t>(setting));
      }
      steps.push_back(std::move(shown));
    }
    return steps;
  };
  const std::vector<std::vector<std::uint8_t>> skipping = run(false);
  const std::vector<std::vector<std::uint8_t>> inWhole = run(true);
  ASSERT_EQ(skipping.size(), inWhole.size());
  for (std::size_t step = 0; step < skipping.size(); ++step) {
    ASSERT_EQ(skipping[step], inWhole[step]) << "step " << step;
  }
}

// The hidden bars of a cycle show the winners as they are, whatever was drawn before:
// after the meters of the next cycle, after a cover over the plate, after a new winner.
TEST_F(BarsAndMetersTest, HiddenBarsOfEveryCycleShowTheWinnersAsTheyAre) {
  state.winnerGrid[1][1] = 1;
  drawHiddenBars();
  state.currentUnit = 1;
  state.activation[1] = Real(0.5);
  drawNetwork1Meter();
  const std::vector<std::uint8_t> meterAndBars = screenPixels();

  setcolor(5);
  setfillstyle(1, 7);
  drawHiddenBars();
  EXPECT_EQ(screenPixels(), meterAndBars);
  EXPECT_EQ(screenSurface().settings().colour, 12);
  EXPECT_EQ(screenSurface().settings().fillColour, kColour);

  // The bar of row 1 column 1 (x 194..199, y 193..208) is drawn again over a cover.
  setfillstyle(1, 0);
  bar(100, 150, 400, 280);
  drawHiddenBars();
  EXPECT_EQ(workPixel(194, 193), 12);
  EXPECT_EQ(workPixel(196, 196), kColour);

  // A new winner, row 2 column 2: its bar (y 201..216) rises.
  EXPECT_EQ(workPixel(barLeft(2, 2) + 2, 204), 0);
  state.winnerGrid[2][2] = 1;
  drawHiddenBars();
  EXPECT_EQ(workPixel(barLeft(2, 2) + 2, 204), kColour);

  // A new winner anywhere on the sheet is drawn, the last cell of the grid among them.
  for (const auto& [row, column] : {std::pair{5, 4}, std::pair{8, 7}, std::pair{8, 8}}) {
    const std::vector<std::uint8_t> before = screenPixels();
    state.winnerGrid[row][column] = 1;
    drawHiddenBars();
    EXPECT_NE(screenPixels(), before) << row << ", " << column;
  }
}

TEST_F(BarsAndMetersTest, PatternColoursAbove15ReachTheSurfaceUnchanged) {
  // A four-plane surface shows colour 17 by its low bits: blue (1), not white or 15.
  state.patternColour = 17;
  state.winnerGrid[3][4] = 1;
  drawHiddenBars();
  expectCell(115, 3, 4, 1);
  expectCell(290, 3, 4, 1);
}

TEST_F(BarsAndMetersTest, InstalledDisplayRoutesTheNetworksCalls) {
  networkDisplay = noNetworkDisplay();
  installNetworkDisplay();
  EXPECT_EQ(networkDisplay.network1Meter, &drawNetwork1Meter);
  EXPECT_EQ(networkDisplay.network2Meter, &drawNetwork2Meter);
  EXPECT_EQ(networkDisplay.outputBars, &drawOutputBars);
  // The end of a cycle of Network 1: the hidden bars as drawHiddenBars draws them, and the
  // cycle in the progress report, the rest of it kept.
  reportRunProgress({RunPass::kNetwork1, 3, 8, 0, 0, 0, 150});
  state.cycle = 37;
  state.winnerGrid[3][4] = 1;
  EXPECT_EQ(pixelsWritten(networkDisplay.hiddenBars), pixelsWritten(drawHiddenBars));
  EXPECT_EQ(runProgress().cycle, 37);
  EXPECT_EQ(runProgress().pattern, 3);
  EXPECT_EQ(runProgress().cycles, 150);
  reportRunProgress({});
  networkDisplay = noNetworkDisplay();
}

}  // namespace
