// Fuzz target: any bytes as a hidden-representation file. Byte 0 gives patternCount
// (-2..40), bytes 1 and 2 patternColour (any 16-bit value, colours above 15 and below 0
// included), byte 3 the drawing colour; the rest is "annhid1.dat". readHiddenPattern
// must leave the grid, the HIDDEN LAYER panel marks and the slanted bar diagram that the
// model gives for the same bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/grid_model.h"
#include "fuzz/harness.h"
#include "fuzz/reference_model.h"
#include "pipeline/grid_files.h"

namespace {

constexpr std::size_t kSettingBytes = 4;

void runInput(const std::uint8_t* data, std::size_t size) {
  const int count = data[0] % 43 - 2;
  const auto colour = static_cast<std::int16_t>(data[1] | data[2] << 8);
  const std::uint8_t* file = data + kSettingBytes;
  const std::size_t fileSize = size - kSettingBytes;
  writeInputFile("annhid1.dat", file, fileSize);

  drawTrainingScreenAfresh();
  state.patternCount = static_cast<std::int16_t>(count);
  state.patternColour = colour;
  setcolor(data[3]);
  static Surface expected;
  expected = screenSurface();
  ModelFile model(file, fileSize);

  textFile2.reset("annhid1.dat");
  for (int pattern = 1; pattern <= count; ++pattern) {
    markGridUnread();
    RealGrid grid = state.patternGrid;
    readHiddenPattern();
    int barTop = 200;  // a cell that is neither "0" nor "1" keeps the height before it
    for (int row = 1; row <= 8; ++row) {
      for (int column = 1; column <= 8; ++column) {
        const int character = model.readChar();
        modelCell(grid, row, column, character);
        if (character == '1') {
          modelPanelCell(expected, kHiddenPanelY, row, column);
          barTop = 185;
        } else if (character == '0') {
          barTop = 200;
        }
        const int left = 170 + 24 * column - (8 * (row - 1) + column - 1);
        expected.setfillstyle(1, colour);
        expected.bar3d(left, barTop + 8 * row, left + 5, 200 + 8 * row, 2, 1);
      }
      model.skipLine();
    }
    expectGrid(grid, pattern);
  }
  const int next = static_cast<unsigned char>(textFile2.peekChar());
  FUZZ_CHECK(next == model.peekChar() && textFile2.atEnd() == model.atEnd(),
             "after %d patterns the reader is at byte %d (end %d), the model at byte %d of "
             "offset %zu (end %d)",
             count, next, textFile2.atEnd(), model.peekChar(), model.position(), model.atEnd());
  textFile2.close();
  expectSurface(expected, "reading the hidden patterns");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startHarness("hidden_reader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingBytes) return 0;
  try {
    runInput(data, size);
  } catch (const HarnessStop& stop) {
    harnessFault("reading a hidden file stopped the program with code %d", stop.exitCode);
  }
  return 0;
}
