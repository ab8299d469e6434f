// The Run command: Network 1 over the training set, Network 2 over the hidden
// representations for every epoch, then both networks over the test set. The passes hand
// their results on through the files only; each opens its files and closes them at its end.
#include "pipeline/run_training.h"

#include <cstdint>

#include "core/association_layer.h"
#include "core/competitive_layer.h"
#include "core/network_state.h"
#include "core/normalisation.h"
#include "core/random_weights.h"
#include "pipeline/grid_files.h"
#include "pipeline/trace_files.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/session/run_progress.h"
#include "platform/system/console.h"
#include "platform/system/run_files.h"
#include "screens/bars_and_meters.h"
#include "screens/command_screens.h"
#include "screens/key_wait.h"
#include "screens/training_screen.h"

namespace {

constexpr int kDefaultFont = 0;
constexpr int kHorizontal = 0;

// 16 bits, wrapping as the field does.
void nextPatternNo() { state.patternNo = static_cast<std::int16_t>(state.patternNo + 1); }

// For the window title, the page and the batch progress line. The cycles are counted from
// 0 again: the Network 1 display reports each one as its bars are drawn.
void reportPattern(RunPass pass) {
  const bool network2 = pass == RunPass::kNetwork2;
  reportRunProgress({pass, state.patternNo, state.patternCount, network2 ? state.epoch : 0,
                     network2 ? state.net2Epochs : 0, 0, network2 ? 0 : state.net1Cycles});
}

// The passes test for their end only after a pattern, so they could never meet a count
// below 1 by counting up. Such a count is refused as Results refuses an untrained network,
// before any file is opened.
bool refuseTooFewPatterns() {
  if (state.patternCount >= 1) return false;
  ringBell();
  showStatus(" The number of patterns must be at least 1");
  outtextxy(100, 100, "Please press RETURN");
  waitForKey();
  return true;
}

// The start of every pattern of the Network 1 pass and of the test pass: the next pattern
// read and shown, a wait before the first, and Network 1 run on it from the start weights.
void presentNextPatternToNetwork1(TextFile& trace, RunPass pass) {
  nextPatternNo();
  reportPattern(pass);
  ringBell();
  writePatternHeader(trace);
  state.patternColour = state.patternNo;
  beginPattern();
  if (state.patternNo == 1) waitForKey();
  normaliseInput();
  restoreWeights();
  drawShortTermMemoryBox();
  runNetwork1();
}

void runNetwork1Pass() {
  state.stage = 1;
  prepareTrainingScreen();
  openNetwork1Files();
  state.patternNo = 0;
  // Drawn in the colour the previous status left in force.
  showStatus("Preprocessing input patterns --- Network 1");
  do {
    presentNextPatternToNetwork1(textFile3, RunPass::kNetwork1);
    writeWeights();
    writeFiringReport(textFile3, textFile4);
    clearGrids();
  } while (state.patternNo != state.patternCount);
  closeNetwork1Files();
}

void runNetwork2Epoch() {
  const bool lastEpoch = state.epoch == state.net2Epochs;
  state.patternNo = 0;
  openNetwork2Files();
  do {
    nextPatternNo();
    reportPattern(RunPass::kNetwork2);
    if (lastEpoch) writePatternHeader(textFile3);
    state.patternColour = state.patternNo;
    state.sumFirings = 0;
    drawGridPanels();
    drawLayerDiagram();
    clearUnits();
    clearGrids();
    readNetwork2Pattern();
    normaliseInput();
    drawShortTermMemoryBox();
    drawLongTermMemoryBox();
    drawNetwork2Box();
    trainNetwork2();
    if (lastEpoch) writeFiringReport(textFile3, textFile4);
  } while (state.patternNo != state.patternCount);
  closeNetwork2Files();
}

void runNetwork2Epochs() {
  state.stage = 2;
  drawGridPanels();
  drawLayerDiagram();
  // Network 2 starts from the initial weights; what Network 1 learned is dropped.
  restoreWeights();
  // Drawn in the yellow that drawLayerDiagram left in force.
  showStatus("pattern association process --- Network 2");
  countFromTo(state.epoch, 1, state.net2Epochs, runNetwork2Epoch);
  writeWeights();
  waitForKey();
  state.trained = 1;
}

}  // namespace

void runTraining() {
  if (refuseTooFewPatterns()) return;
  reportRunProgress({RunPass::kNetwork1, 0, state.patternCount, 0, 0});
  runNetwork1Pass();
  runNetwork2Epochs();
  recallTestSet();
  reportRunProgress({});
}

void beginPattern() {
  drawGridPanels();
  drawLayerDiagram();
  clearUnits();
  clearGrids();
  state.sumFirings = 0;
  drawNetwork1Box();
  readInputPattern();
  drawInputBars();
  drawHiddenBars();
  drawFlatOutputBars();
}

void openNetwork1Files() {
  settextstyle(kDefaultFont, kHorizontal, 1);
  setcolor(kYellow);
  showStatus("File opening");
  textFile1.reset(kTrainingSetFile);
  textFile3.rewrite(kTrainingTraceFile);
  textFile4.rewrite(kTrainingHiddenFile);
}

void closeNetwork1Files() {
  textFile1.close();
  textFile3.close();
  textFile4.close();
}

void openNetwork2Files() {
  textFile1.reset(kTrainingSetFile);
  textFile2.reset(kTrainingHiddenFile);
  textFile3.rewrite(kTrainingOutputTraceFile);
  textFile4.rewrite(kTrainingOutputFile);
}

void closeNetwork2Files() {
  textFile1.close();
  textFile2.close();
  textFile3.close();
  textFile4.close();
}

void readNetwork2Pattern() {
  readInputPattern();
  drawInputBars();
  // The hidden representation replaces the training pattern before the network sees it.
  readHiddenPattern();
  drawFlatOutputBars();
}

void recallTestSet() {
  // Re-entering the mode clears the screen and resets every drawing setting, so the
  // previews of this pass are drawn with the library's defaults.
  clearviewport();
  setgraphmode(state.graphMode);
  prepareTestScreen();
  openTestFiles();
  state.patternNo = 0;
  state.stage = 1;
  setcolor(kYellow);
  showStatus("Respons of the network for test patterns");
  do {
    presentNextPatternToNetwork1(textFile2, RunPass::kTest);
    writeFiringReport(textFile2, textFile3);
    // Network 1 has overwritten the shared matrix: Network 2 answers with its weights as
    // the dump holds them, rounded to three decimals.
    readWeights();
    clearUnits();
    winnerGridToPattern();
    clearWinnerGrid();
    normaliseInput();
    setcolor(kYellow);
    showStatus("Respons of the network for test patterns");
    drawLongTermMemoryBox();
    drawNetwork2Box();
    recallNetwork2();
    writeGrid(textFile4);
    clearGrids();
  } while (state.patternNo != state.patternCount);
  closeTestFiles();
}

void openTestFiles() {
  textFile1.reset(kTestSetFile);
  textFile2.rewrite(kTestTraceFile);
  textFile3.rewrite(kTestHiddenFile);
  textFile4.rewrite(kTestOutputFile);
}

void closeTestFiles() {
  textFile1.close();
  textFile2.close();
  textFile3.close();
  textFile4.close();
}
