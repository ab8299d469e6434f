// The results viewer on small grid files written into a scratch directory: the pages it
// waits on, the mini-grid cells each file fills, the parameter summary and the stops.
#include "screens/results_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/system/text_file.h"
#include "screen_test_support.h"
#include "screens/command_screens.h"

namespace {

constexpr int kColumnX[6] = {6, 86, 166, 290, 370, 450};
const char* const kFiles[6] = {"anninn1.dat",  "annhid1.dat", "annout1.dat",
                               "anntest1.dat", "annhid2.dat", "annout2.dat"};
constexpr int kInn1 = 0, kOut1 = 2, kTest1 = 3, kOut2 = 5;

// What the scratch files hold. Pattern p of file k has exactly one cell on, in row
// ((p - 1) mod 8) + 1 and column k + 1, so every mini-grid tells which file and which
// pattern filled it.
struct Files {
  int patterns[6] = {7, 7, 7, 7, 7, 7};
  int blankPattern[6] = {};     // a pattern of file k written all "0" (0: none)
  bool noisyLineTails = false;  // lines of anntest1.dat carry "x11" after their 8 cells
};

int onRow(int p) { return (p - 1) % 8 + 1; }

bool cellOn(const Files& files, int k, int p, int r, int c) {
  if (p > files.patterns[k] || p == files.blankPattern[k]) return false;
  return r == onRow(p) && c == k + 1;
}

void writeFiles(const Files& files) {
  for (int k = 0; k < 6; ++k) {
    std::string text;
    for (int p = 1; p <= files.patterns[k]; ++p) {
      for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 8; ++c) text += cellOn(files, k, p, r, c) ? '1' : '0';
        if (files.noisyLineTails && k == kTest1) text += "x11";
        text += "\r\n";
      }
    }
    std::FILE* out = std::fopen(kFiles[k], "wb");
    ASSERT_NE(out, nullptr) << kFiles[k];
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
}

// Screen pixels of cell (r, c) of the mini-grid at work-area origin (x, y): one inside
// the cell and its top left corner, which every cell outline or bar colours.
int insidePixel(const Picture& s, int x, int y, int r, int c) {
  return pictureAt(s, 1 + x + 7 * c + 4, 1 + y + 7 * r + 4);
}
int cornerPixel(const Picture& s, int x, int y, int r, int c) {
  return pictureAt(s, 1 + x + 7 * c, 1 + y + 7 * r);
}

// Every cell of the page's 36 mini-grids: outlined, and filled black exactly where its
// file's pattern has a "1".
std::string patternPageFaults(const Picture& s, const Files& files, int page, int patternCount) {
  std::string faults;
  for (int row = 1; row <= 6; ++row) {
    const int p = (page - 1) * 6 + row;
    const int y = 50 + 70 * (row - 1);
    for (int k = 0; k < 6; ++k) {
      for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 8; ++c) {
          const bool on = p <= patternCount && cellOn(files, k, p, r, c);
          const int inside = insidePixel(s, kColumnX[k], y, r, c);
          const int corner = cornerPixel(s, kColumnX[k], y, r, c);
          if (inside != (on ? 0 : 15) || corner != 0) {
            faults += "page " + std::to_string(page) + " row " + std::to_string(row) + " column " +
                      std::to_string(k + 1) + " cell (" + std::to_string(r) + "," +
                      std::to_string(c) + "): inside " + std::to_string(inside) + ", corner " +
                      std::to_string(corner) + "\n";
          }
        }
      }
    }
  }
  return faults;
}

// The two class grids of the first page: a unit is marked when any pattern
// within the count ended in it, black for training and light red for test.
std::string distributionFaults(const Picture& s, const Files& files, int patternCount) {
  std::string faults;
  struct Grid {
    int x, file, colour;
  };
  for (const Grid grid : {Grid{176, kOut1, 0}, Grid{326, kOut2, 12}}) {
    for (int r = 1; r <= 8; ++r) {
      for (int c = 1; c <= 8; ++c) {
        bool on = false;
        for (int p = 1; p <= patternCount; ++p) on = on || cellOn(files, grid.file, p, r, c);
        const int inside = insidePixel(s, grid.x, 350, r, c);
        const int corner = cornerPixel(s, grid.x, 350, r, c);
        // An empty cell's corner may be covered by a marked neighbour's bar.
        const bool cornerRight = on ? corner == grid.colour : corner != 15;
        if (inside != (on ? grid.colour : 15) || !cornerRight) {
          faults += "grid " + std::to_string(grid.x) + " cell (" + std::to_string(r) + "," +
                    std::to_string(c) + "): inside " + std::to_string(inside) + ", corner " +
                    std::to_string(corner) + "\n";
        }
      }
    }
  }
  return faults;
}

// The text as the surface itself draws it, centred on x with its top at y of the work
// area, on white: the picture `s` must hold in that text's box.
std::string textFaults(const Picture& s, int x, int y, const char* text, int colour) {
  Surface reference;
  reference.reset();
  reference.setviewport(1, 1, 637, 464, 1);
  reference.setfillstyle(1, 15);
  reference.bar(0, 0, 636, 463);
  reference.settextjustify(1, 2);
  reference.setcolor(colour);
  reference.outtextxy(x, y, text);
  const int half = reference.textwidth(text) / 2;
  int inked = 0;
  std::string faults;
  for (int sy = 1 + y; sy < 1 + y + 8; ++sy) {
    for (int sx = 1 + x - half - 4; sx <= 1 + x + half + 4; ++sx) {
      if (reference.pixel(sx, sy) == colour) ++inked;
      if (pictureAt(s, sx, sy) != reference.pixel(sx, sy)) {
        faults += std::string("\"") + text + "\" differs at (" + std::to_string(sx) + "," +
                  std::to_string(sy) + ")\n";
        return faults;
      }
    }
  }
  if (inked == 0) faults += std::string("\"") + text + "\" draws no pixel in the reference\n";
  return faults;
}

// The leftmost screen x of colour `colour` in the 8 rows of text whose top is at y of the
// work area (whose own first column is not whitened and is skipped).
int leftmostInk(const Picture& s, int y, int colour) {
  for (int sx = 2; sx < kScreenWidth; ++sx) {  // from x = 1 of the work area
    for (int sy = 1 + y; sy < 1 + y + 8; ++sy) {
      if (pictureAt(s, sx, sy) == colour) return sx;
    }
  }
  return -1;
}

class ResultsViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvane-results-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(directory_.c_str()), 0);

    setDefaults();
    clearGrids();
    clearWeights();
    clearUnits();
    ASSERT_TRUE(openTestGraphics());
    state.graphDriver = VGA;
    state.graphMode = VGAHI;
    state.maxX = static_cast<std::int16_t>(getmaxx());
    state.maxY = static_cast<std::int16_t>(getmaxy());
    state.maxColour = static_cast<std::int16_t>(getmaxcolor());
    state.trained = 1;
  }
  void TearDown() override {
    closegraph();
    for (const char* name : kFiles) std::remove(name);
    EXPECT_EQ(chdir(previous_), 0);
    rmdir(directory_.c_str());
  }

  // Results as the command loop calls it: from the work area of the command screen.
  const ScriptedKeys& showResultsWithKeys(int keys) {
    setcolor(14);
    showStatus("Zorvane             ");
    const ScriptedKeys& script = installKeys(std::string(static_cast<std::size_t>(keys), ' '));
    showResults();
    return script;
  }

  // The parameter page alone, drawn as showResults draws it.
  void drawSummaryPage() {
    setcolor(14);
    showStatus("Results");
    drawSpecificationPage();
    drawParameterSummary();
  }

  std::string directory_;
  char previous_[4096] = {};
};

TEST_F(ResultsViewerTest, PagesAndKeyWaitsFollowThePatternCount) {
  struct Case {
    const char* what;
    int patternCount;
    Files files;
    int waits;
  };
  Files twoEach;
  for (int& n : twoEach.patterns) n = 2;
  Files blankOutput = twoEach;
  blankOutput.blankPattern[kOut1] = 2;
  Files shortTest;
  shortTest.patterns[kOut2] = 1;
  shortTest.patterns[kTest1] = 3;
  Files noisy;
  noisy.noisyLineTails = true;
  const Case cases[] = {
      {"the default of 2", 2, Files{}, 2},
      {"a full page is followed by an empty one", 6, Files{}, 3},
      {"the seventh pattern opens the second page", 7, Files{}, 3},
      {"a count raised after the Run leaves rows empty", 3, twoEach, 2},
      {"a count lowered after the Run shows fewer patterns", 1, twoEach, 2},
      {"an output grid without a 1", 2, blankOutput, 2},
      {"files with fewer patterns than the count", 5, shortTest, 2},
      {"surplus characters of a line are skipped", 7, noisy, 3},
      {"twelve patterns: two full pages and an empty one", 12, Files{}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFiles(c.files);
    state.patternCount = static_cast<std::int16_t>(c.patternCount);
    const ScriptedKeys& keys = showResultsWithKeys(c.waits + 3);
    ASSERT_EQ(keys.keysAsked(), c.waits);
    EXPECT_EQ(distributionFaults(keys.atKey(0).graphics, c.files, c.patternCount), "");
    for (int page = 1; page < c.waits; ++page) {
      EXPECT_EQ(patternPageFaults(keys.atKey(page).graphics, c.files, page, c.patternCount), "");
    }
    for (TextFile* file :
         {&textFile1, &textFile2, &textFile3, &textFile4, &textFile5, &textFile6}) {
      EXPECT_FALSE(file->isOpen()) << file->name();
    }
  }
}

TEST_F(ResultsViewerTest, EveryVisitReadsTheFilesFromTheirStart) {
  const Files files;
  writeFiles(files);
  state.patternCount = 7;
  showResultsWithKeys(3);
  const ScriptedKeys& keys = showResultsWithKeys(3);
  ASSERT_EQ(keys.keysAsked(), 3);
  EXPECT_EQ(distributionFaults(keys.atKey(0).graphics, files, 7), "");
  EXPECT_EQ(patternPageFaults(keys.atKey(1).graphics, files, 1, 7), "");
  EXPECT_EQ(patternPageFaults(keys.atKey(2).graphics, files, 2, 7), "");
}

TEST_F(ResultsViewerTest, PagesCarryTheirTitlesAndHeadings) {
  writeFiles(Files{});
  const ScriptedKeys& keys = showResultsWithKeys(2);
  ASSERT_EQ(keys.keysAsked(), 2);

  const Picture& summaryPage = keys.atKey(0).graphics;
  struct Text {
    int x, y;
    const char* text;
    int colour;
  };
  for (const Text& t :
       {Text{300, 10, "SPESIFICATIONS OF THE TRAINING", 0},
        Text{300, 300, "DISTRIBUTIONS OF CLASSES AFTER TRAINING", 0}, Text{210, 335, "ORIGINAL", 0},
        Text{210, 345, "OUTPUT", 0}, Text{365, 345, "RECALLING", 0}}) {
    EXPECT_EQ(textFaults(summaryPage, t.x, t.y, t.text, t.colour), "");
  }

  const Picture& page = keys.atKey(1).graphics;
  for (const Text& t :
       {Text{120, 10, "ORIGINAL PATTERN SET", 0}, Text{400, 10, "TEST PATTERN SET", 0},
        Text{40, 30, "Input", 12}, Text{40, 45, "Pattern", 12}, Text{120, 30, "Hidden", 12},
        Text{120, 45, "present.", 12}, Text{200, 30, "Output", 12}, Text{200, 45, "unit", 12},
        Text{320, 30, "Input", 12}, Text{320, 45, "Pattern", 12}, Text{400, 30, "Hidden", 12},
        Text{405, 45, "Present.", 12}, Text{485, 30, "Output", 12}, Text{485, 45, "Unit", 12}}) {
    EXPECT_EQ(textFaults(page, t.x, t.y, t.text, t.colour), "");
  }

  // Both pages whiten the work area but for its first column and row.
  for (const Picture* s : {&summaryPage, &page}) {
    EXPECT_EQ(pictureAt(*s, 2, 2), 15);
    EXPECT_EQ(pictureAt(*s, 637, 464), 15);
    EXPECT_EQ(pictureAt(*s, 1, 200), 0);
    EXPECT_EQ(pictureAt(*s, 300, 1), 0);
  }
}

TEST_F(ResultsViewerTest, SummaryShowsTheDefaultsInItsNumberFormats) {
  drawSummaryPage();
  struct Line {
    int y;
    const char* text;
  };
  for (const Line& line : {Line{100, "Number of Input patterns    :   2"},
                           Line{120, "Neighboor distance (X dir.) :   1"},
                           Line{140, "Neighboor distance (Y dir.) :   6"},
                           Line{160, "Learning speed              : 0.1"},
                           Line{180, "Number of Cycles (Net1)     : 150"},
                           Line{200, "Number of ephocs (Net2)     :   1"},
                           Line{220, "Inhibition value            : 0.9"},
                           Line{240, "Normalization value         : 1.0"},
                           Line{260, "Max. random value           : 0.9"}}) {
    EXPECT_EQ(textFaults(takePicture(), 300, line.y, line.text, 0), "");
  }
}

TEST_F(ResultsViewerTest, SummaryNumbersAreRoundedAndPaddedAsTheFormatsSay) {
  struct Case {
    void (*set)();
    int y;
    const char* text;
  };
  const Case cases[] = {
      {[] { ASSERT_TRUE(parseRealText("0.05", state.learningRate)); }, 160,
       "Learning speed              : 0.1"},
      {[] { state.learningRate = Real(0.25); }, 160, "Learning speed              : 0.3"},
      {[] { state.inhibition = Real(10); }, 220, "Inhibition value            : 10.0"},
      {[] { ASSERT_TRUE(parseRealText("9.96", state.inhibition)); }, 220,
       "Inhibition value            : 10.0"},
      {[] { ASSERT_TRUE(parseRealText("12.34", state.normalization)); }, 240,
       "Normalization value         : 12.3"},
      {[] { state.maxRandom = Real(-0.5); }, 260, "Max. random value           : -0.5"},
      {[] { ASSERT_TRUE(parseRealText("-0.04", state.maxRandom)); }, 260,
       "Max. random value           : -0.0"},
      {[] { state.net1Cycles = 1000; }, 180, "Number of Cycles (Net1)     : 1000"},
      {[] { state.neighbourX = -5; }, 120, "Neighboor distance (X dir.) :  -5"},
      {[] { state.patternCount = 3; }, 100, "Number of Input patterns    :   3"},
      {[] { state.net2Epochs = -1000; }, 200, "Number of ephocs (Net2)     : -1000"},
      // A value of 10^36 and more still shows in fixed point: the digits the build carries,
      // then zeros; the 69-character line stays inside the work area.
      {[] { ASSERT_TRUE(parseRealText("1e37", state.normalization)); }, 240,
#if ZORVANE_REAL48
       "Normalization value         : 9999999999990000000000000000000000000.0"},
#else
       "Normalization value         : 9999999933815812510000000000000000000.0"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setDefaults();
    c.set();
    drawSummaryPage();
    EXPECT_EQ(textFaults(takePicture(), 300, c.y, c.text, 0), "");
  }
}

TEST_F(ResultsViewerTest, ALineOneCharacterLongerStartsFourPixelsFurtherLeft) {
  drawSummaryPage();
  const int shortLine = leftmostInk(takePicture(), 220, 0);
  state.inhibition = Real(10);
  drawSummaryPage();
  const int longLine = leftmostInk(takePicture(), 220, 0);
  ASSERT_GE(shortLine, 0);
  EXPECT_EQ(longLine, shortLine - 4);
}

TEST_F(ResultsViewerTest, SummaryShowsParametersChangedAfterTheRun) {
  Files files;
  for (int& n : files.patterns) n = 2;
  writeFiles(files);
  state.patternCount = 1;
  state.net1Cycles = 20;
  const Picture& page = showResultsWithKeys(2).atKey(0).graphics;
  EXPECT_EQ(textFaults(page, 300, 100, "Number of Input patterns    :   1", 0), "");
  EXPECT_EQ(textFaults(page, 300, 180, "Number of Cycles (Net1)     :  20", 0), "");
}

TEST_F(ResultsViewerTest, TheViewerChangesNeitherTheFilesNorTheParameters) {
  writeFiles(Files{});
  std::string before[6];
  for (int k = 0; k < 6; ++k) {
    TextFile file;
    file.reset(kFiles[k]);
    while (!file.atEnd()) before[k] += file.readChar();
    file.close();
  }
  state.patternCount = 7;
  showResultsWithKeys(3);
  EXPECT_EQ(state.patternCount, 7);
  EXPECT_EQ(state.net1Cycles, 150);
  EXPECT_EQ(state.gridRows, 8);
  for (int k = 0; k < 6; ++k) {
    TextFile file;
    file.reset(kFiles[k]);
    std::string after;
    while (!file.atEnd()) after += file.readChar();
    file.close();
    EXPECT_EQ(after, before[k]) << kFiles[k];
  }
}

using ResultsViewerDeathTest = ResultsViewerTest;

TEST_F(ResultsViewerDeathTest, AMissingGridFileStopsWithFileNotFound) {
  struct Case {
    int missing, alsoMissing;  // alsoMissing: -1 for none
    int named;                 // the file the report names: the first one opened
    int keys;                  // keys given; the stop must come before they run out
  };
  // The class grids need the two output files before the first key wait; the others are
  // opened after it, in the order of the columns.
  const Case cases[] = {
      {kOut1, -1, kOut1, 0}, {kOut2, -1, kOut2, 0}, {kOut2, kOut1, kOut1, 0},
      {kInn1, -1, kInn1, 1}, {1, -1, 1, 1},         {kTest1, -1, kTest1, 1},
      {4, -1, 4, 1},         {kTest1, 1, 1, 1},     {4, kInn1, kInn1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kFiles[c.missing]);
    writeFiles(Files{});
    std::remove(kFiles[c.missing]);
    if (c.alsoMissing >= 0) std::remove(kFiles[c.alsoMissing]);
    const std::string message = std::string("Runtime error 2 at .*") + kFiles[c.named];
    EXPECT_EXIT(
        {
          sendStandardOutputToError();
          showResultsWithKeys(c.keys);
        },
        ::testing::ExitedWithCode(2), message);
  }
}

}  // namespace
