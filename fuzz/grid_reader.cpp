// Fuzz target: any bytes as the training set. The first byte gives patternCount (-2..40);
// the rest is "anninn1.dat" (and "anntest1.dat"). readInputPattern reads the patterns on
// the training screen, then both previews show the files. The grid, the panel marks, the
// dots of the previews and the read position must be those of the model, which reads the
// bytes by the character read and the line skip of the format.
#include <cstddef>
#include <cstdint>

#include "fuzz/grid_model.h"
#include "fuzz/harness.h"
#include "fuzz/reference_model.h"
#include "pipeline/grid_files.h"

namespace {

// The dots of one preview: the set's file read afresh, a "." for every "1".
void modelPreview(Surface& expected, const std::uint8_t* data, std::size_t size, bool trainingSet) {
  ModelFile file(data, size);
  for (int pattern = 1; pattern <= state.patternCount; ++pattern) {
    for (int row = 1; row <= 8; ++row) {
      for (int column = 1; column <= 8; ++column) {
        const int character = file.readChar();
        expected.setcolor(0);
        if (character == '1') {
          expected.outtextxy(75 + 13 * pattern + column, trainingSet ? 2 * row - 2 : 2 * row + 435,
                             ".");
        }
      }
      file.skipLine();
    }
  }
}

void runInput(const std::uint8_t* data, std::size_t size) {
  const int count = data[0] % 43 - 2;
  const std::uint8_t* file = data + 1;
  const std::size_t fileSize = size - 1;
  writeInputFile("anninn1.dat", file, fileSize);
  writeInputFile("anntest1.dat", file, fileSize);

  drawTrainingScreenAfresh();
  state.patternCount = static_cast<std::int16_t>(count);
  static Surface expected;
  expected = screenSurface();
  ModelFile model(file, fileSize);

  textFile1.reset("anninn1.dat");
  for (int pattern = 1; pattern <= count; ++pattern) {
    markGridUnread();
    RealGrid grid = state.patternGrid;
    readInputPattern();
    for (int row = 1; row <= 8; ++row) {
      for (int column = 1; column <= 8; ++column) {
        const int character = model.readChar();
        modelCell(grid, row, column, character);
        if (character == '1') modelPanelCell(expected, kInputPanelY, row, column);
      }
      model.skipLine();
    }
    expectGrid(grid, pattern);
  }
  const int next = static_cast<unsigned char>(textFile1.peekChar());
  FUZZ_CHECK(next == model.peekChar() && textFile1.atEnd() == model.atEnd(),
             "after %d patterns the reader is at byte %d (end %d), the model at byte %d of "
             "offset %zu (end %d)",
             count, next, textFile1.atEnd(), model.peekChar(), model.position(), model.atEnd());
  textFile1.close();
  expectSurface(expected, "reading the patterns");

  state.fileSelector = 1;
  previewPatternFile();
  modelPreview(expected, file, fileSize, true);
  state.fileSelector = 2;
  previewPatternFile();
  modelPreview(expected, file, fileSize, false);
  FUZZ_CHECK(!textFile1.isOpen() && !textFile2.isOpen(), "a preview left its file open");
  expectSurface(expected, "the previews");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startHarness("grid_reader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  try {
    runInput(data, size);
  } catch (const HarnessStop& stop) {
    harnessFault("reading a grid file stopped the program with code %d", stop.exitCode);
  }
  return 0;
}
