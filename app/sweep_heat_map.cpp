/*
 * Draws the grid of Runs on the shared graphics screen, then copies the used top left part of that
 * screen out as colour numbers and writes them as a PNG. writeSweepHeatMap recovers the two axes
 * from the Runs, and drawSweepHeatMap sizes the cells, sets the graphics mode and draws legend,
 * labels and cells. sweepScoreLevel turns a Run's counts into a place on the colour ramp. The
 * layout is settled before the screen is touched, and the pixels are copied only after the last
 * drawing call.
 */
#include "app/sweep_heat_map.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/picture/surface.h"
#include "platform/session/indexed_png.h"

namespace {

// From the worst score to the best.
constexpr int kRamp[] = {4, 12, 6, 14, 2, 10};
// sweepScoreLevel scales to this length less 1, so a longer ramp is used in full; drawCell's list
// of light colours must then be extended by hand.
constexpr int kRampLength = static_cast<int>(sizeof kRamp / sizeof kRamp[0]);
constexpr int kGlyph = 8;
// Two lines of figures in a cell, apart and within its margins.
constexpr int kLinePitch = kGlyph + 3;
// 11 + 8 + 4 = 23 pixels. A lower cell shows its colour alone.
constexpr int kLabelledCellHeight = kLinePitch + kGlyph + 4;

int textWidth(const std::string& text) { return static_cast<int>(text.size()) * kGlyph; }

// `horizontal` 0 puts x at the left end of the words, 1 at their middle and 2 at their right end;
// y is their top.
void text(int x, int y, int horizontal, int colour, const std::string& words) {
  setcolor(colour);
  settextjustify(horizontal, 2);
  outtextxy(x, y, words.c_str());
}

void swatch(int x, int y, int colour) {
  setfillstyle(kSolidFill, colour);
  bar(x, y, x + 15, y + kGlyph);
}

// What the colours and figures mean, above the grid; returns its width.
int drawLegend() {
  const std::string cells = "each cell: classes (above), test patterns in their class (below)";
  text(4, 4, 0, kWhite, cells);
  const std::string score = "colour: classes/patterns x in class/tests  0";
  text(4, 18, 0, kWhite, score);
  int x = 4 + textWidth(score) + 4;
  for (const int colour : kRamp) {
    swatch(x, 18, colour);
    x += 18;
  }
  text(x + 2, 18, 0, kWhite, "1");
  x += 2 + kGlyph + 12;
  swatch(x, 18, kDarkGrey);
  const std::string none = "no result";
  text(x + 20, 18, 0, kWhite, none);
  // The second line reaches further: it ends at 582, so the width is 586.
  return std::max(x + 20 + textWidth(none), 4 + textWidth(cells)) + 4;
}

void drawCell(int x, int y, int width, int height, const SweepRun& run) {
  const bool made = run.summarised && run.exitCode == 0;
  const int colour = made ? kRamp[sweepScoreLevel(run.summary)] : kDarkGrey;
  setfillstyle(kSolidFill, colour);
  // The bar includes both its corners, so ending at width - 2 leaves one pixel of background
  // between neighbouring cells.
  bar(x, y, x + width - 2, y + height - 2);
  const std::vector<std::string> lines =
      made ? std::vector<std::string>{std::to_string(run.summary.classes), std::to_string(run.summary.testInClass)}
           : std::vector<std::string>{"x"};
  const int widest = std::max(textWidth(lines[0]), textWidth(lines.back()));
  // Figures that would spill over are left out: a cell 48 wide takes five digits (40 pixels) but
  // not six (48).
  if (widest > width - 2 || height < kLabelledCellHeight) return;
  const bool light = colour == 12 || colour == 14 || colour == 10;
  const int linesHeight = static_cast<int>(lines.size() - 1) * kLinePitch + kGlyph;
  // Centres the lines in the bar: two lines are 19 high, so in a cell of 25 they start (24 - 19) /
  // 2 = 2 pixels down.
  const int top = y + (height - 1 - linesHeight) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text(x + (width - 1) / 2, top + static_cast<int>(i) * kLinePitch, 1, light ? kBlack : kWhite, lines[i]);
  }
}

}  // namespace

int sweepScoreLevel(const RunSummary& summary) {
  const long long patterns = static_cast<long long>(summary.training.size());
  const long long tests = static_cast<long long>(summary.test.size());
  // Without patterns or tests there is no score, and the division below would be by zero.
  if (patterns == 0 || tests == 0) return 0;
  const long long whole = patterns * tests;
  const long long part = static_cast<long long>(summary.classes) * summary.testInClass;
  // Adding half of `whole` rounds to the nearest level. With 20 patterns, 10 tests, 10 classes and
  // 8 in class, part is 80 and whole 200: (80 * 5 + 100) / 200 = 2.
  return static_cast<int>(std::min<long long>(kRampLength - 1, (part * (kRampLength - 1) + whole / 2) / whole));
}

bool drawSweepHeatMap(const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& values,
                      const std::vector<SweepRun>& runs, HeatMap& map, std::string& error) {
  const std::vector<std::string>& rows = values[0];
  const std::vector<std::string>& columns = values[1];
  const int rowCount = static_cast<int>(rows.size()), columnCount = static_cast<int>(columns.size());
  int labelWidth = textWidth(names[0]);
  for (const std::string& value : rows) labelWidth = std::max(labelWidth, textWidth(value));
  const int left = labelWidth + 12, top = 48;
  const int bottomRoom = 40;
  const int cellWidth = std::min(48, (kScreenWidth - left - 8) / std::max(1, columnCount));
  const int cellHeight = std::min(kLabelledCellHeight + 2, (kScreenHeight - top - bottomRoom) / std::max(1, rowCount));
  if (cellWidth < 6 || cellHeight < 6) {
    error = "--sweep-png: too many values for one picture (" + std::to_string(rowCount) + " x " +
            std::to_string(columnCount) + ")";
    return false;
  }

  setgraphmode(VGAHI);
  const int legendWidth = drawLegend();
  text(4, top - 12, 0, kYellow, names[0]);
  for (int r = 0; r < rowCount; ++r) {
    const int y = top + r * cellHeight;
    if (cellHeight >= 9) text(left - 6, y + (cellHeight - kGlyph) / 2, 2, kWhite, rows[r]);
    for (int c = 0; c < columnCount; ++c) {
      drawCell(left + c * cellWidth, y, cellWidth, cellHeight, runs[static_cast<std::size_t>(r) * columnCount + c]);
    }
  }
  // Column labels where they fit, every k-th one otherwise.
  int widest = 0;
  for (const std::string& value : columns) widest = std::max(widest, textWidth(value));
  // Rounded up, so that labels stay at least a glyph apart: labels 40 wide over cells of 29 give
  // (40 + 8 + 28) / 29 = 2, every second column.
  const int every = std::max(1, (widest + kGlyph + cellWidth - 1) / cellWidth);
  const int below = top + rowCount * cellHeight + 4;
  for (int c = 0; c < columnCount; c += every) {
    text(left + c * cellWidth + (cellWidth - 1) / 2, below, 1, kWhite, columns[c]);
  }
  const int right = left + columnCount * cellWidth;
  text(left + (right - left) / 2, below + 14, 1, kYellow, names[1]);

  // The legend sets the least width, however narrow the grid.
  map.width = std::min(kScreenWidth, std::max(right + 4, legendWidth));
  map.height = std::min(kScreenHeight, below + 28);
  map.pixels.resize(static_cast<std::size_t>(map.width) * map.height);
  for (int y = 0; y < map.height; ++y) {
    std::memcpy(&map.pixels[static_cast<std::size_t>(y) * map.width], screenSurface().row(y),
                static_cast<std::size_t>(map.width));
  }
  return true;
}

bool writeSweepHeatMap(const std::string& file, const char* programName,
                       const std::vector<std::string>& names, const std::vector<SweepRun>& runs) {
  // Values are listed as they first appear, which is the grid's own order. `runs` must hold every
  // combination once, since cells are found by row * columns + column.
  std::vector<std::vector<std::string>> values(2);
  for (const SweepRun& run : runs) {
    for (int axis = 0; axis < 2; ++axis) {
      if (std::find(values[axis].begin(), values[axis].end(), run.values[axis]) == values[axis].end()) {
        values[axis].push_back(run.values[axis]);
      }
    }
  }
  HeatMap map;
  std::string error;
  if (!drawSweepHeatMap(names, values, runs, map, error)) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    return false;
  }
  if (!writeIndexedPng(file, map.pixels.data(), map.width, map.height)) {
    std::fprintf(stderr, "%s: --sweep-png: %s cannot be written (%s)\n", programName, file.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}
