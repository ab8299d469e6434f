// The grid file readers and writer, and the previews of the pattern files.
#include "pipeline/grid_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/network_state.h"
#include "pipeline_test_support.h"
#include "platform/picture/font.h"
#include "platform/picture/graphics.h"
#include "platform/picture/surface.h"

namespace {

// A cell the reader must leave alone keeps this marker, which reads as '.' in gridText.
const Real kUntouched = Real(0.5);

void markAllCells() {
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) state.patternGrid[row][column] = kUntouched;
  }
}

struct ReaderCase {
  const char* name;
  std::string file;
  std::vector<std::string> patterns;  // what each read leaves, rows ended by '/'
};

const std::string kDiagonal =
    "10000000\r\n01000000\r\n00100000\r\n00010000\r\n"
    "00001000\r\n00000100\r\n00000010\r\n00000001\r\n";
const std::string kDiagonalText =
    "10000000/01000000/00100000/00010000/00001000/00000100/00000010/00000001/";
const std::string kUntouchedText =
    "......../......../......../......../......../......../......../......../";

const ReaderCase kReaderCases[] = {
    {"two patterns in a row",
     kDiagonal + "11111111\r\n00000000\r\n11111111\r\n00000000\r\n"
                 "11111111\r\n00000000\r\n11111111\r\n00000000\r\n",
     {kDiagonalText, "11111111/00000000/11111111/00000000/11111111/00000000/11111111/00000000/"}},
    {"surplus of a long line skipped",
     "0110011011x9\r\n" + kDiagonal.substr(10),
     {"01100110/" + kDiagonalText.substr(9)}},
    // The short line's end and the next line's first cells fill the row; the line skip then
    // uses up that next line, so every later row is read one line late.
    {"short line runs into the next",
     "10000000\r\n0101\r\n11001111\r\n00100000\r\n00010000\r\n00001000\r\n00000100\r\n"
     "00000010\r\n00000001\r\n",
     {"10000000/0101..11/00100000/00010000/00001000/00000100/00000010/00000001/"}},
    {"empty line takes six cells of the next",
     "\r\n11111100\r\n01000000\r\n00100000\r\n00010000\r\n00001000\r\n00000100\r\n"
     "00000010\r\n00000001\r\n",
     {"..111111/01000000/00100000/00010000/00001000/00000100/00000010/00000001/"}},
    // Without a carriage return the first line skip runs to the end of the file.
    {"line feeds alone",
     "10000000\n01000000\n00100000\n00010000\n00001000\n00000100\n00000010\n00000001\n",
     {"10000000/......../......../......../......../......../......../......../", kUntouchedText}},
    // The line skip stops in front of the mark; the next read takes it as a cell.
    {"code 26 in a line",
     std::string("11111111\x1a") + "1100110\r\n" + kDiagonal.substr(20),
     {"11111111/.1100110/" + kDiagonalText.substr(18)}},
    {"code 26 after the last pattern", kDiagonal + "\x1a", {kDiagonalText, kUntouchedText}},
    {"other characters leave cells alone",
     " .1x0\t10\r\n" + kDiagonal.substr(10),
     {"..1.0.10/" + kDiagonalText.substr(9)}},
    {"fewer patterns than asked for", kDiagonal, {kDiagonalText, kUntouchedText, kUntouchedText}},
};

class GridReader : public ::testing::TestWithParam<ReaderCase> {
 protected:
  void SetUp() override { freshStateAndScreen(); }
  ScratchDirectory scratch_;
};

TEST_P(GridReader, InputPatternsAreReadCellByCell) {
  const ReaderCase& c = GetParam();
  writeFile("anninn1.dat", c.file);
  textFile1.reset("anninn1.dat");
  for (std::size_t k = 0; k < c.patterns.size(); ++k) {
    markAllCells();
    readInputPattern();
    EXPECT_EQ(gridText(state.patternGrid), c.patterns[k]) << "pattern " << k + 1;
  }
  textFile1.close();
}

TEST_P(GridReader, HiddenPatternsAreReadTheSameWay) {
  const ReaderCase& c = GetParam();
  writeFile("annhid1.dat", c.file);
  textFile2.reset("annhid1.dat");
  for (std::size_t k = 0; k < c.patterns.size(); ++k) {
    markAllCells();
    readHiddenPattern();
    EXPECT_EQ(gridText(state.patternGrid), c.patterns[k]) << "pattern " << k + 1;
  }
  textFile2.close();
}

INSTANTIATE_TEST_SUITE_P(Files, GridReader, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// The centre of a panel cell, in screen coordinates (the tests draw with the full-screen
// viewport that the graphics mode starts with).
std::uint8_t panelCellCentre(int panelTop, int row, int column) {
  return screenSurface().pixel(554 + 8 * column, panelTop + 4 + 8 * row);
}

void paintWhite(int left, int top, int right, int bottom) {
  setfillstyle(1, 15);
  bar(left, top, right, bottom);
}

const char* const kMarkedRows[8] = {"10000001", "01x00010", "00100100", "00011000",
                                    "0001.000", "00100100", "01000010", "10000001"};

std::string rowsAsFile(const char* const (&rows)[8]) {
  std::string file;
  for (const char* row : rows) file += std::string(row) + "\r\n";
  return file;
}

class GridPanels : public ::testing::Test {
 protected:
  void SetUp() override { freshStateAndScreen(); }
  ScratchDirectory scratch_;
};

TEST_F(GridPanels, InputPatternFillsTheInputUnitsCellsOfItsOnCells) {
  writeFile("anninn1.dat", rowsAsFile(kMarkedRows));
  paintWhite(503, 28, 633, 110);
  textFile1.reset("anninn1.dat");
  readInputPattern();
  textFile1.close();
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const bool on = kMarkedRows[row - 1][column - 1] == '1';
      EXPECT_EQ(panelCellCentre(26, row, column), on ? 0 : 15) << row << "," << column;
    }
  }
  // The marked cell covers its whole 9 x 9 square, border included: (1,1) spans 558..566.
  EXPECT_EQ(screenSurface().pixel(558, 34), 0);
  EXPECT_EQ(screenSurface().pixel(566, 42), 0);
  EXPECT_EQ(screenSurface().pixel(567, 35), 15);
}

// Bars of the hidden diagram: 'H' stands 15 pixels high, 'f' is flat. A cell that is
// neither "0" nor "1" repeats the height before it, across rows too; the first cell of the
// call starts flat.
const char* const kHiddenRows[8] = {"x1x0x1.1", "x0011000", "00000000", "11111111",
                                    "0x0x0x0x", "1x1x1x1x", "00000000", "1000000x"};
const char* const kBarHeights[8] = {"fHHffHHH", "HffHHfff", "ffffffff", "HHHHHHHH",
                                    "ffffffff", "HHHHHHHH", "ffffffff", "Hfffffff"};

TEST_F(GridPanels, HiddenPatternDrawsOneSlantedBarPerCellAndMarksItsPanel) {
  writeFile("annhid1.dat", rowsAsFile(kHiddenRows));
  paintWhite(503, 115, 633, 200);
  state.patternColour = 5;
  setcolor(15);
  textFile2.reset("annhid1.dat");
  readHiddenPattern();
  textFile2.close();
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 8; ++column) {
      const int drawn = 8 * (row - 1) + column - 1;
      const int left = 170 + 24 * column - drawn;
      const char height = kBarHeights[row - 1][column - 1];
      const bool high = height == 'H';
      // Inside the front face of a high bar, between its top (185 + 8r) and foot (200 + 8r).
      EXPECT_EQ(screenSurface().pixel(left + 2, 192 + 8 * row), high ? 5 : 0)
          << "bar " << row << "," << column;
      // Every bar, flat ones too, stands on its foot line.
      EXPECT_NE(screenSurface().pixel(left + 2, 200 + 8 * row), 0) << row << "," << column;
      const bool on = kHiddenRows[row - 1][column - 1] == '1';
      EXPECT_EQ(panelCellCentre(115, row, column), on ? 0 : 15) << row << "," << column;
    }
  }
}

TEST(GridWriter, WritesEightLinesOfEightDigitsPerPattern) {
  ScratchDirectory scratch;
  freshStateAndScreen();
  state.winnerGrid[3][4] = 1;
  state.winnerGrid[7][6] = 1;
  textFile4.rewrite("annhid1.dat");
  writeGrid(textFile4);
  clearWinnerGrid();
  state.winnerGrid[1][1] = 1;
  state.winnerGrid[8][8] = 1;
  writeGrid(textFile4);
  textFile4.close();
  EXPECT_EQ(readFile("annhid1.dat"),
            "00000000\r\n00000000\r\n00010000\r\n00000000\r\n"
            "00000000\r\n00000000\r\n00000100\r\n00000000\r\n"
            "10000000\r\n00000000\r\n00000000\r\n00000000\r\n"
            "00000000\r\n00000000\r\n00000000\r\n00000001\r\n");
}

// The previews: a "." per on cell at x = 75 + 13p + c, y = 2r - 2 (training set) or
// 2r + 435 (test set), drawn in black with the justification in force (here left, top).
struct PreviewCase {
  const char* name;
  int fileSelector;
  const char* file;
  int yOffset;
};

const PreviewCase kPreviewCases[] = {
    {"TrainingSetInTheTopStrip", 1, "anninn1.dat", -2},
    {"TestSetInTheBottomStrip", 2, "anntest1.dat", 435},
};

class Preview : public ::testing::TestWithParam<PreviewCase> {
 protected:
  void SetUp() override { freshStateAndScreen(); }
  ScratchDirectory scratch_;
};

TEST_P(Preview, ShowsOnlyTheCountedPatternsAsDots) {
  const PreviewCase& c = GetParam();
  // Three patterns in the file, two counted: the third is never shown.
  const std::string file = rowsAsFile(kMarkedRows) + kDiagonal + rowsAsFile(kMarkedRows);
  writeFile(c.file, file);
  paintWhite(0, 0, 639, 479);
  state.patternCount = 2;
  state.fileSelector = static_cast<std::int16_t>(c.fileSelector);
  setcolor(7);
  previewPatternFile();
  EXPECT_FALSE((c.fileSelector == 1 ? textFile1 : textFile2).isOpen());

  // The expected picture: the glyph of "." stamped in black at every counted on cell.
  std::vector<std::uint8_t> expected(640 * 480, 15);
  const std::uint8_t* glyph = fontGlyph('.');
  const char* const* patterns[2] = {kMarkedRows, nullptr};
  const char* const diagonalRows[8] = {"10000000", "01000000", "00100000", "00010000",
                                       "00001000", "00000100", "00000010", "00000001"};
  patterns[1] = diagonalRows;
  for (int p = 1; p <= 2; ++p) {
    for (int row = 1; row <= 8; ++row) {
      for (int column = 1; column <= 8; ++column) {
        if (patterns[p - 1][row - 1][column - 1] != '1') continue;
        const int x = 75 + 13 * p + column, y = 2 * row + c.yOffset;
        for (int gy = 0; gy < 8; ++gy) {
          for (int gx = 0; gx < 8; ++gx) {
            if ((glyph[gy] & (0x80 >> gx)) != 0 && y + gy >= 0)
              expected[(y + gy) * 640 + x + gx] = 0;
          }
        }
      }
    }
  }
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (screenSurface().pixel(x, y) != expected[y * 640 + x] && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(screenSurface().pixel(x, y));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The colour in force afterwards is the black of the dots.
  EXPECT_EQ(screenSurface().getcolor(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, Preview, ::testing::ValuesIn(kPreviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewCount, BelowOneOpensTheFileDrawsNothingAndClosesIt) {
  ScratchDirectory scratch;
  freshStateAndScreen();
  writeFile("anninn1.dat", kDiagonal);
  paintWhite(0, 0, 639, 479);
  state.patternCount = 0;
  state.fileSelector = 1;
  previewPatternFile();
  EXPECT_FALSE(textFile1.isOpen());
  for (int y = 0; y < 30; ++y) {
    for (int x = 75; x < 500; ++x) ASSERT_EQ(screenSurface().pixel(x, y), 15) << x << "," << y;
  }
}

}  // namespace
