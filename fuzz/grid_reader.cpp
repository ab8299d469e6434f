// Fuzz target: any bytes as the training set. The first byte gives patternCount (-2..40);
// the rest is "anninn1.dat" (and "anntest1.dat"). readInputPattern reads the patterns on
// the training screen, then both previews show the files. The grid, the panel marks, the
// dots of the previews and the read position must be those of the model, which reads the
// bytes by the character read and the line skip of the format. Then the pattern tools'
// reading: every line end (CR LF, LF, CR) read as CR LF must give the patterns the model
// reads from the bytes with their line ends made CR LF, the conversion of --fix-line-ends
// must make those bytes, and the line ends counted must be the model's.
#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

#include "app/pattern_files.h"
#include "fuzz/grid_model.h"
#include "fuzz/harness.h"
#include "fuzz/reference_model.h"
#include "pipeline/grid_files.h"

namespace {

// The bytes with every line end made CR LF, and how many of each other kind there were.
std::vector<std::uint8_t> modelCrLf(const std::uint8_t* data, std::size_t size, long long& lineFeeds,
                                    long long& carriageReturns) {
  std::vector<std::uint8_t> out;
  lineFeeds = carriageReturns = 0;
  for (std::size_t at = 0; at < size; ++at) {
    const std::uint8_t byte = data[at];
    if (byte != '\r' && byte != '\n') {
      out.push_back(byte);
      continue;
    }
    out.push_back('\r');
    out.push_back('\n');
    if (byte == '\n') {
      ++lineFeeds;
    } else if (at + 1 < size && data[at + 1] == '\n') {
      ++at;  // a CR LF as it is
    } else {
      ++carriageReturns;
    }
  }
  return out;
}

// Every pattern of the bytes as the Run's rules read them to the end; a last piece
// without a "0" or a "1" is no pattern.
PatternList modelPatterns(const std::vector<std::uint8_t>& bytes) {
  PatternList patterns;
  ModelFile file(bytes.data(), bytes.size());
  while (!file.atEnd()) {
    Pattern pattern;
    bool cells = false;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const int character = file.readChar();
        pattern.on[row][column] = character == '1';
        cells = cells || character == '0' || character == '1';
      }
      file.skipLine();
    }
    if (file.atEnd() && !cells) break;
    patterns.push_back(pattern);
  }
  return patterns;
}

void checkToolsReading(const std::uint8_t* data, std::size_t size) {
  long long lineFeeds = 0, carriageReturns = 0;
  const std::vector<std::uint8_t> crLf = modelCrLf(data, size, lineFeeds, carriageReturns);
  const PatternsForPeople read = readPatternLines("anninn1.dat");
  const PatternList expected = modelPatterns(crLf);
  FUZZ_CHECK(read.patterns == expected && !read.more,
             "the tools read %zu patterns, the model %zu (or they differ)", read.patterns.size(),
             expected.size());
  FUZZ_CHECK(read.ends.lineFeeds == lineFeeds && read.ends.carriageReturns == carriageReturns,
             "the tools counted %lld LF and %lld CR line ends, the model %lld and %lld",
             read.ends.lineFeeds, read.ends.carriageReturns, lineFeeds, carriageReturns);

  // The conversion in two pieces, cut where the first byte says.
  CrLfConversion conversion;
  std::string converted;
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const char* bytes = reinterpret_cast<const char*>(data);
  conversion.convert(std::string_view(bytes, cut), converted);
  conversion.convert(std::string_view(bytes + cut, size - cut), converted);
  conversion.finish(converted);
  FUZZ_CHECK(converted == std::string(crLf.begin(), crLf.end()) &&
                 conversion.changed.lineFeeds == lineFeeds &&
                 conversion.changed.carriageReturns == carriageReturns,
             "--fix-line-ends makes %zu bytes, the model %zu", converted.size(), crLf.size());
  if (!read.patterns.empty()) {
    const PatternsForPeople first = readPatternLines("anninn1.dat", 1);
    FUZZ_CHECK(first.patterns.size() == 1 && first.more == (read.patterns.size() > 1),
               "reading one pattern of %zu kept %zu", read.patterns.size(), first.patterns.size());
  }
}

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

  checkToolsReading(file, fileSize);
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
