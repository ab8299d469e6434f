// Pattern grid files: the readers that load one pattern into `patternGrid` and mark it on
// the training screen, the writer of `winnerGrid`, and the miniature previews.
#include "pipeline/grid_files.h"

#include <cstdint>

#include "core/network_state.h"
#include "core/random_weights.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/system/decimal.h"
#include "platform/system/run_files.h"
#include "screens/training_screen.h"

namespace {

// A marked panel cell of a pattern just read: solid black.
void markReadCell(int panelY, int row, int column) {
  setfillstyle(kSolidFill, kBlack);
  fillPanelCell(panelY, row, column);
}

// Reads the next pattern of `file` into `patternGrid`; calls mark(row, column, cell) for
// every cell in file order.
template <typename Mark>
void readPattern(TextFile& file, Mark mark) {
  PatternText text;
  readPatternText(file, text);
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const GridCell cell = gridCellOf(text.cells[row - 1][column - 1]);
      // A cell that is neither "0" nor "1" keeps what the pass cleared it to.
      if (cell != GridCell::kOther) {
        state.patternGrid[row][column] = Real(cell == GridCell::kOn ? 1 : 0);
      }
      mark(row, column, cell);
    }
  }
}

}  // namespace

void readInputPattern() {
  readPattern(textFile1, [](int row, int column, GridCell cell) {
    if (cell == GridCell::kOn) markReadCell(kInputPanelY, row, column);
  });
}

void readHiddenPattern() {
  // The bar of a cell that is neither "0" nor "1" repeats the height of the cell before.
  int barTop = 200;
  readPattern(textFile2, [&barTop](int row, int column, GridCell cell) {
    if (cell == GridCell::kOn) {
      markReadCell(kHiddenPanelY, row, column);
      barTop = 185;
    } else if (cell == GridCell::kOff) {
      barTop = 200;
    }
    // Each cell shifts the diagram one pixel further left: that slants the plate.
    const int drawn = 8 * (row - 1) + column - 1;
    setfillstyle(kSolidFill, state.patternColour);
    bar3d(170 + 24 * column - drawn, barTop + 8 * row, 175 + 24 * column - drawn, 200 + 8 * row,
          2, 1);
  });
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
  file.reset(trainingSet ? kTrainingSetFile : kTestSetFile);
  for (int pattern = 1; pattern <= state.patternCount; ++pattern) {
    PatternText text;
    readPatternText(file, text);
    for (int row = 1; row <= 8; ++row) {
      for (int column = 1; column <= 8; ++column) {
        setcolor(kBlack);
        if (gridCellOf(text.cells[row - 1][column - 1]) == GridCell::kOn) {
          const int y = trainingSet ? 2 * row - 2 : 2 * row + 435;
          outtextxy(75 + 13 * pattern + column, y, ".");
        }
      }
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
