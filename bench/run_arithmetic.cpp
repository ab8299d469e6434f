// The arithmetic of a whole Run alone: the three passes of the program on the pattern files
// of the current directory, with the same core and the same file writers, but with no
// screen, no bell and no key waits. It writes the same nine files as a Run of the program,
// so compare_speed.sh can check that both did the same work before it compares their times.
//
// usage: run_arithmetic [NAME=VALUE]...   (the parameters, as --set takes them)
#include <cstdio>
#include <string>

#include "core/association_layer.h"
#include "core/competitive_layer.h"
#include "core/network_display.h"
#include "core/network_state.h"
#include "core/normalisation.h"
#include "core/random_weights.h"
#include "pipeline/grid_files.h"
#include "pipeline/trace_files.h"
#include "platform/system/console.h"
#include "platform/system/text_file.h"
#include "platform/system/ways_out.h"
#include "screens/parameter_editor.h"

namespace {

void realRangeError(int errorNumber) { ioErrorStop(errorNumber, "real arithmetic"); }

// A grid as the program's readers take it, without marking the panels: only "0" and "1"
// change a cell.
void readPattern(TextFile& file) {
  PatternText text;
  readPatternText(file, text);
  for (int row = 1; row <= kSheetSide; ++row) {
    for (int column = 1; column <= kSheetSide; ++column) {
      const char character = text.cells[row - 1][column - 1];
      if (character == '0') state.patternGrid[row][column] = Real(0);
      if (character == '1') state.patternGrid[row][column] = Real(1);
    }
  }
}

void nextPattern() {
  ++state.patternNo;
  state.patternColour = state.patternNo;
  clearUnits();
  clearGrids();
  state.sumFirings = 0;
}

// Network 1 on the next pattern of textFile1, from the start weights.
void network1(TextFile& trace) {
  nextPattern();
  writePatternHeader(trace);
  readPattern(textFile1);
  normaliseInput();
  restoreWeights();
  runNetwork1();
}

void network1Pass() {
  state.stage = 1;
  textFile1.reset("anninn1.dat");
  textFile3.rewrite("anntr1.rap");
  textFile4.rewrite("annhid1.dat");
  state.patternNo = 0;
  do {
    network1(textFile3);
    writeWeights();
    writeFiringReport(textFile3, textFile4);
    clearGrids();
  } while (state.patternNo != state.patternCount);
  textFile1.close();
  textFile3.close();
  textFile4.close();
}

void network2Epochs() {
  state.stage = 2;
  restoreWeights();
  for (state.epoch = 1; state.epoch <= state.net2Epochs; ++state.epoch) {
    const bool lastEpoch = state.epoch == state.net2Epochs;
    textFile1.reset("anninn1.dat");
    textFile2.reset("annhid1.dat");
    textFile3.rewrite("annout1.rap");
    textFile4.rewrite("annout1.dat");
    state.patternNo = 0;
    do {
      nextPattern();
      if (lastEpoch) writePatternHeader(textFile3);
      // The training pattern first, as the program reads it for its display: the hidden
      // representation is read over it.
      readPattern(textFile1);
      readPattern(textFile2);
      normaliseInput();
      trainNetwork2();
      if (lastEpoch) writeFiringReport(textFile3, textFile4);
    } while (state.patternNo != state.patternCount);
    textFile1.close();
    textFile2.close();
    textFile3.close();
    textFile4.close();
  }
  writeWeights();
}

void testPass() {
  textFile1.reset("anntest1.dat");
  textFile2.rewrite("anntr2.rap");
  textFile3.rewrite("annhid2.dat");
  textFile4.rewrite("annout2.dat");
  state.patternNo = 0;
  state.stage = 1;
  do {
    network1(textFile2);
    writeFiringReport(textFile2, textFile3);
    readWeights();
    clearUnits();
    winnerGridToPattern();
    clearWinnerGrid();
    normaliseInput();
    recallNetwork2();
    writeGrid(textFile4);
    clearGrids();
  } while (state.patternNo != state.patternCount);
  textFile1.close();
  textFile2.close();
  textFile3.close();
  textFile4.close();
}

}  // namespace

int main(int argc, char** argv) {
  setDefaults();
  clearGrids();
  clearWeights();
  clearUnits();
  for (int i = 1; i < argc; ++i) {
    const std::string setting = argv[i];
    const std::size_t equals = setting.find('=');
    std::string error = "NAME=VALUE expected";
    if (equals == std::string::npos ||
        !setParameterFromText(setting.substr(0, equals), setting.substr(equals + 1), error)) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
      return 2;
    }
  }
  if (state.patternCount < 1) {
    std::fprintf(stderr, "the number of patterns must be at least 1\n");
    return 2;
  }
  SixByteReal::setRangeHandler(realRangeError);
#if !ZORVANE_REAL48
  Single::setRangeHandler(realRangeError);
#endif
  networkDisplay = noNetworkDisplay();
  initRandomWeights();
  network1Pass();
  network2Epochs();
  testPass();
  return 0;
}
