#include "screens/results_viewer.h"

#include <cstring>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/system/decimal.h"
#include "platform/system/grid_format.h"
#include "platform/system/run_files.h"
#include "platform/system/text_file.h"
#include "screens/command_screens.h"
#include "screens/key_wait.h"

namespace {

constexpr int kColumnCount = 6;
// Left edges of the six mini-grids of a pattern row: training pattern, its hidden and
// output representations, then the same for the test pattern. The wider step between
// the third and the fourth separates the two sets.
constexpr int kColumnX[kColumnCount] = {6, 86, 166, 290, 370, 450};
constexpr int kFirstRowY = 50;
constexpr int kRowStep = 70;
constexpr int kRowsPerPage = 6;
constexpr int kCellPitch = 7;

// Where the first page shows the classes of the training and of the test set.
constexpr int kDistributionY = 350;
constexpr int kTrainingDistributionX = 176;
constexpr int kTestDistributionX = 326;

// The files that feed the six columns, in column order.
TextFile* const kColumnFiles[kColumnCount] = {&textFile1, &textFile2, &textFile3,
                                              &textFile4, &textFile5, &textFile6};
const char* const kColumnFileNames[kColumnCount] = {
    kTrainingSetFile, kTrainingHiddenFile, kTrainingOutputFile,
    kTestSetFile,     kTestHiddenFile,     kTestOutputFile};

// Cell (r, c) of the mini-grid with origin (x, y): 8 x 8 pixels on a 7-pixel pitch, so
// neighbouring cells share their border.
void cellOutline(int x, int y, int r, int c) {
  rectangle(x + kCellPitch * c, y + kCellPitch * r, x + kCellPitch + kCellPitch * c,
            y + kCellPitch + kCellPitch * r);
}

void fillCell(int x, int y, int r, int c, int colour) {
  setfillstyle(kSolidFill, colour);
  bar(x + kCellPitch * c, y + kCellPitch * r, x + kCellPitch + kCellPitch * c,
      y + kCellPitch + kCellPitch * r);
}

bool onCell(const PatternText& pattern, int r, int c) {
  return gridCellOf(pattern.cells[r - 1][c - 1]) == GridCell::kOn;
}

void emptyMiniGrid(int x, int y) {
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) cellOutline(x, y, r, c);
  }
}

// Whitens the work area but for its first column and row, as both kinds of page do.
void whitePage() {
  setfillstyle(kSolidFill, kWhite);
  bar(1, 1, 639, 479);
}

// One summary line: the label and the number's text, centred on x = 300.
void summaryLine(int y, const char* label, const char* number) {
  char text[sizeof("Number of Input patterns    : ") + kNumberTextSize];
  std::strcpy(text, label);
  std::strcat(text, number);
  outtextxy(300, y, text);
}

void integerLine(int y, const char* label, std::int16_t value) {
  char number[kNumberTextSize];
  formatInteger(value, 3, number);
  summaryLine(y, label, number);
}

void realLine(int y, const char* label, Real value) {
  char number[kNumberTextSize];
  formatFixed(value, 3, 1, number);
  summaryLine(y, label, number);
}

// The next pattern of every column file, drawn in the row whose top is y, cell by cell
// and within a cell in column order.
void drawPatternRow(int y) {
  PatternText patterns[kColumnCount];
  for (int k = 0; k < kColumnCount; ++k) readPatternText(*kColumnFiles[k], patterns[k]);
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) {
      for (int k = 0; k < kColumnCount; ++k) {
        if (onCell(patterns[k], r, c)) fillCell(kColumnX[k], y, r, c, kBlack);
      }
    }
  }
}

}  // namespace

void showResults() {
  clearviewport();
  setcolor(kYellow);
  showStatus("Results");
  drawClassDistributions();
  waitForKey();
  drawResultsPage();
  openResultFiles();
  int y = kFirstRowY;
  int rowsOnPage = 0;
  for (int p = 1; p <= state.patternCount; ++p) {
    ++rowsOnPage;
    drawPatternRow(y);
    y += kRowStep;
    // A full page is followed by a fresh one even when no pattern is left for it.
    if (rowsOnPage == kRowsPerPage) {
      rowsOnPage = 0;
      waitForKey();
      drawResultsPage();
      y = kFirstRowY;
    }
  }
  closeResultFiles();
  waitForKey();
}

void drawClassDistributions() {
  drawSpecificationPage();
  textFile1.reset(kTrainingOutputFile);
  textFile2.reset(kTestOutputFile);
  for (int p = 1; p <= state.patternCount; ++p) {
    PatternText training, test;
    readPatternText(textFile1, training);
    readPatternText(textFile2, test);
    for (int r = 1; r <= state.gridRows; ++r) {
      for (int c = 1; c <= state.gridCols; ++c) {
        if (onCell(training, r, c)) fillCell(kTrainingDistributionX, kDistributionY, r, c, kBlack);
        if (onCell(test, r, c)) fillCell(kTestDistributionX, kDistributionY, r, c, kLightRed);
      }
    }
  }
  textFile1.close();
  textFile2.close();
  drawParameterSummary();
}

void drawSpecificationPage() {
  whitePage();
  setcolor(kBlack);
  outtextxy(300, 10, "SPESIFICATIONS OF THE TRAINING");
  outtextxy(300, 300, "DISTRIBUTIONS OF CLASSES AFTER TRAINING");
  outtextxy(210, 335, "ORIGINAL");
  outtextxy(210, 345, "OUTPUT");
  outtextxy(365, 345, "RECALLING");
  setcolor(kBlack);
  emptyMiniGrid(kTrainingDistributionX, kDistributionY);
  emptyMiniGrid(kTestDistributionX, kDistributionY);
}

void drawParameterSummary() {
  integerLine(100, "Number of Input patterns    : ", state.patternCount);
  integerLine(120, "Neighboor distance (X dir.) : ", state.neighbourX);
  integerLine(140, "Neighboor distance (Y dir.) : ", state.neighbourY);
  realLine(160, "Learning speed              : ", state.learningRate);
  integerLine(180, "Number of Cycles (Net1)     : ", state.net1Cycles);
  integerLine(200, "Number of ephocs (Net2)     : ", state.net2Epochs);
  realLine(220, "Inhibition value            : ", state.inhibition);
  realLine(240, "Normalization value         : ", state.normalization);
  realLine(260, "Max. random value           : ", state.maxRandom);
}

void drawResultsPage() {
  whitePage();
  drawResultsHeadings();
  setcolor(kBlack);
  for (int row = 0; row < kRowsPerPage; ++row) {
    for (int x : kColumnX) emptyMiniGrid(x, kFirstRowY + kRowStep * row);
  }
}

void drawResultsHeadings() {
  setcolor(kBlack);
  outtextxy(120, 10, "ORIGINAL PATTERN SET");
  outtextxy(400, 10, "TEST PATTERN SET");
  setcolor(kLightRed);
  outtextxy(40, 30, "Input");
  outtextxy(40, 45, "Pattern");
  outtextxy(120, 30, "Hidden");
  outtextxy(120, 45, "present.");
  outtextxy(200, 30, "Output");
  outtextxy(200, 45, "unit");
  outtextxy(320, 30, "Input");
  outtextxy(320, 45, "Pattern");
  outtextxy(400, 30, "Hidden");
  outtextxy(405, 45, "Present.");
  outtextxy(485, 30, "Output");
  outtextxy(485, 45, "Unit");
}

void openResultFiles() {
  for (int k = 0; k < kColumnCount; ++k) kColumnFiles[k]->reset(kColumnFileNames[k]);
}

void closeResultFiles() {
  for (TextFile* file : kColumnFiles) file->close();
}
