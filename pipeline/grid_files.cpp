// Pattern grid files: the readers that load one pattern into `patternGrid` and mark it on
// the training screen, the writer of `winnerGrid`, and the miniature previews.
#include "pipeline/grid_files.h"

#include <cstdint>

#include "core/network_state.h"
#include "core/random_weights.h"
#include "platform/decimal.h"
#include "platform/graphics.h"
#include "screens/training_screen.h"

namespace {

constexpr int kSolidFill = 1;
constexpr int kBlack = 0;

// A marked panel cell of a pattern just read: solid black.
void markReadCell(int panelY, int row, int column) {
  setfillstyle(kSolidFill, kBlack);
  fillPanelCell(panelY, row, column);
}

// One cell of a grid file. Only "0" and "1" change the cell; anything else (a blank, a
// line end taken as a cell, the end-of-file mark) leaves it as the pass cleared it. That
// is why a short line runs on into the next one: the readers count characters, not lines.
enum class Cell { kOff, kOn, kOther };

Cell readCell(TextFile& file, int row, int column) {
  const char character = file.readChar();
  if (character == '0') {
    state.patternGrid[row][column] = Real(0);
    return Cell::kOff;
  }
  if (character == '1') {
    state.patternGrid[row][column] = Real(1);
    return Cell::kOn;
  }
  return Cell::kOther;
}

}  // namespace

void readInputPattern() {
  for (int row = 1; row <= state.gridRows; ++row) {
    for (int column = 1; column <= state.gridCols; ++column) {
      if (readCell(textFile1, row, column) == Cell::kOn) {
        markReadCell(kInputPanelY, row, column);
      }
    }
    textFile1.skipLine();
  }
}

void readHiddenPattern() {
  // The bar of a cell that is neither "0" nor "1" repeats the height of the cell before.
  int barTop = 200;
  for (int row = 1; row <= state.gridRows; ++row) {
    for (int column = 1; column <= state.gridCols; ++column) {
      switch (readCell(textFile2, row, column)) {
        case Cell::kOn:
          markReadCell(kHiddenPanelY, row, column);
          barTop = 185;
          break;
        case Cell::kOff:
          barTop = 200;
          break;
        case Cell::kOther:
          break;
      }
      // Each cell shifts the diagram one pixel further left: that slants the plate.
      const int drawn = 8 * (row - 1) + column - 1;
      setfillstyle(kSolidFill, state.patternColour);
      bar3d(170 + 24 * column - drawn, barTop + 8 * row, 175 + 24 * column - drawn, 200 + 8 * row,
            2, 1);
    }
    textFile2.skipLine();
  }
}

void writeGrid(TextFile& file) {
  char text[kNumberTextSize];
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const int length = formatInteger(state.winnerGrid[row][column], 0, text);
      file.write(std::string_view(text, static_cast<std::size_t>(length)));
    }
    file.writeLineEnd();
  }
}

void previewPatternFile() {
  const bool trainingSet = state.fileSelector == 1;
  TextFile& file = trainingSet ? textFile1 : textFile2;
  file.reset(trainingSet ? "anninn1.dat" : "anntest1.dat");
  for (int pattern = 1; pattern <= state.patternCount; ++pattern) {
    for (int row = 1; row <= state.gridRows; ++row) {
      for (int column = 1; column <= state.gridCols; ++column) {
        const char character = file.readChar();
        setcolor(kBlack);
        if (character == '1') {
          const int y = trainingSet ? 2 * row - 2 : 2 * row + 435;
          outtextxy(75 + 13 * pattern + column, y, ".");
        }
      }
      file.skipLine();
    }
  }
  file.close();
}

void prepareTrainingScreen() {
  drawTrainingScreen();
  initRandomWeights();
  state.fileSelector = 1;
  previewPatternFile();
  state.fileSelector = 2;
  previewPatternFile();
}

void prepareTestScreen() {
  drawTrainingScreen();
  state.fileSelector = 1;
  previewPatternFile();
  state.fileSelector = 2;
  previewPatternFile();
}
