// The Run as a whole: its key waits and bells, where it reports it is, the refusal of a
// pattern count below 1, and Network 2's sums as the units one by one give them.
#include "pipeline/run_training.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/core_test_support.h"
#include "core/network_display.h"
#include "core/network_state.h"
#include "pipeline_test_support.h"
#include "platform/picture/graphics.h"
#include "platform/session/run_progress.h"

namespace {

const std::string kTwoPatterns =
    "10000000\r\n01000000\r\n00100000\r\n00010000\r\n00001000\r\n00000100\r\n00000010\r\n"
    "00000001\r\n00000001\r\n00000010\r\n00000100\r\n00001000\r\n00010000\r\n00100000\r\n"
    "01000000\r\n10000000\r\n";

std::set<std::string> filesHere() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class RunTraining : public ::testing::Test {
 protected:
  void SetUp() override {
    freshStateAndScreen();
    // What start-up reads from the surface.
    state.maxX = 639;
    state.maxY = 479;
    state.maxColour = 15;
    state.graphMode = VGAHI;
    writeFile("anninn1.dat", kTwoPatterns);
    writeFile("anntest1.dat", kTwoPatterns);
  }
  ScratchDirectory scratch_;
};

class TooFewPatterns : public RunTraining, public ::testing::WithParamInterface<int> {};

TEST_P(TooFewPatterns, RefusedWithABellAStatusAndOneKeyWaitTouchingNoFile) {
  ScriptedKeys& keys = installKeys(" ");
  state.patternCount = static_cast<std::int16_t>(GetParam());
  setcolor(10);  // the light green the menu leaves in force
  runTraining();

  EXPECT_EQ(keys.keysTaken(), 1u);
  EXPECT_EQ(keys.bells(), 1);
  EXPECT_EQ(state.trained, 0);
  EXPECT_EQ(filesHere(), (std::set<std::string>{"anninn1.dat", "anntest1.dat"}));
  EXPECT_EQ(readFile("anninn1.dat"), kTwoPatterns);

  // " The number of patterns must be at least 1": 42 characters, 336 pixels centred on
  // x 319 of the status strip, in the colour in force; its first character is a blank.
  const Surface& screen = screenSurface();
  int leftmost = 640, rightmost = -1;
  for (int y = 467; y <= 479; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (screen.pixel(x, y) == 10) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
    }
  }
  EXPECT_GE(leftmost, 151 + 8);
  EXPECT_LT(leftmost, 151 + 16);
  EXPECT_LE(rightmost, 486);
  EXPECT_GT(rightmost, 486 - 8);

  // "Please press RETURN" centred on x 100 with its top at y 100 of the work area, in the
  // maximum colour: screen x 25 to 176, y 101 to 108. Inside the frame nothing else is lit.
  int inBox = 0;
  for (int y = 1; y <= 464; ++y) {
    for (int x = 1; x <= 637; ++x) {
      const int colour = screen.pixel(x, y);
      if (colour == 0) continue;
      const bool inside = x >= 25 && x <= 176 && y >= 101 && y <= 108;
      ASSERT_TRUE(inside && colour == 15) << x << "," << y << " has colour " << colour;
      ++inBox;
    }
  }
  EXPECT_GT(inBox, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, TooFewPatterns, ::testing::Values(0, -1, -32768));

TEST_F(RunTraining, WaitsThreeTimesAndRingsForEveryPatternOfBothNetwork1Passes) {
  ScriptedKeys& keys = installKeys("   ");
  state.net2Epochs = 2;
  runTraining();
  EXPECT_EQ(keys.keysTaken(), 3u);
  EXPECT_EQ(keys.bells(), 4);
  EXPECT_EQ(state.trained, 1);
  EXPECT_EQ(state.patternNo, 2);
  EXPECT_EQ(state.epoch, 2);
  EXPECT_FALSE(textFile1.isOpen() || textFile2.isOpen() || textFile3.isOpen() ||
               textFile4.isOpen() || textFile5.isOpen());
  for (const char* name : {"annhid1.dat", "annout1.dat", "annhid2.dat", "annout2.dat", "anntr1.rap",
                           "annout1.rap", "anntr2.rap", "anntr1.wei", "anntr2.wei"}) {
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
  // The same patterns in both sets, from the same start weights: the same hidden grids.
  EXPECT_EQ(readFile("annhid1.dat"), readFile("annhid2.dat"));
  EXPECT_EQ(readFile("anntr1.rap"), readFile("anntr2.rap"));
}

// Where the Run is, as the title and the batch line hear it: every pattern of each pass
// in turn, with Network 1's cycles counted from 0 again where Network 1 runs.
std::vector<std::string> reportsHeard;

void hearReport() {
  const RunProgress& p = runProgress();
  reportsHeard.push_back(std::to_string(static_cast<int>(p.pass)) + " " + std::to_string(p.pattern) +
                         "/" + std::to_string(p.patternCount) + " e" + std::to_string(p.epoch) + "/" +
                         std::to_string(p.epochs) + " c" + std::to_string(p.cycle) + "/" +
                         std::to_string(p.cycles));
}

TEST_F(RunTraining, ReportsEveryPatternWithTheCycleCountWhereNetwork1Runs) {
  installKeys("   ");
  state.net1Cycles = 7;
  state.net2Epochs = 2;
  reportsHeard.clear();
  setRunProgressListener(hearReport);
  runTraining();
  setRunProgressListener(nullptr);
  const std::vector<std::string> expected = {
      "1 0/2 e0/0 c0/0",                                         // opening the files
      "1 1/2 e0/0 c0/7", "1 2/2 e0/0 c0/7",                      // Network 1
      "2 1/2 e1/2 c0/0", "2 2/2 e1/2 c0/0", "2 1/2 e2/2 c0/0", "2 2/2 e2/2 c0/0",
      "3 1/2 e0/0 c0/7", "3 2/2 e0/0 c0/7",                      // the test pass
      "0 0/0 e0/0 c0/0"};
  EXPECT_EQ(reportsHeard, expected);
}

// Every Network 2 sum of the Run against its unit's terms taken one by one from +0 (where
// each pattern's units start), compared in bits as its meter is about to be drawn.
struct Network2SumCheck {
  int checked = 0;
  int backFromNegativeZero = 0;  // sums that were -0 on the way and end at +0
  std::string firstDifference;
};
Network2SumCheck sumCheck;

void checkNetwork2Sum() {
  if (state.stage != 2) return;
  const int u = state.currentUnit;
  const std::uint64_t plusZero = bitsOf(Real(0));
  Real sum = Real(0);
  bool wasNegativeZero = false;
  for (int i = 1; i <= state.inputCount; ++i) {
    sum = state.weights[u][i] * state.inputVector[i] + sum;
    wasNegativeZero = wasNegativeZero || (sum == Real(0) && bitsOf(sum) != plusZero);
  }
  ++sumCheck.checked;
  if (wasNegativeZero && bitsOf(sum) == plusZero) ++sumCheck.backFromNegativeZero;
  if (bitsOf(sum) != bitsOf(state.activation[u]) && sumCheck.firstDifference.empty()) {
    sumCheck.firstDifference = "epoch " + std::to_string(state.epoch) + ", pattern " +
                               std::to_string(state.patternNo) + ", unit " + std::to_string(u);
  }
}

// A Run on the letters whose huge negative learning rate drives Network 2's sums through tiny
// negative products below the range: a sum that reaches -0 on the way ends at +0 where a
// later zero input's term has a non-negative weight (at epoch 3, pattern 2, unit 39).
TEST_F(RunTraining, Network2SumsCarryTheZeroSignsOfTheUnitsOneByOne) {
  for (const char* name : {"anninn1.dat", "anntest1.dat"}) {
    std::filesystem::copy_file(std::string(ZORVANE_EXAMPLES_DIR) + "/letters/" + name, name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  installKeys("   ");
  state.patternCount = 2;
  state.neighbourX = 7;
  state.neighbourY = 7;
  state.net1Cycles = 251;
  state.net2Epochs = 6;
  state.inhibition = Real(100);
  ASSERT_TRUE(parseRealText("0.5", state.normalization));
  ASSERT_TRUE(parseRealText("0.9", state.maxRandom));
  ASSERT_TRUE(parseRealText("-1.97e+14", state.learningRate));
  sumCheck = {};
  networkDisplay = noNetworkDisplay();
  networkDisplay.network2Meter = checkNetwork2Sum;
  runTraining();
  networkDisplay = noNetworkDisplay();
  EXPECT_EQ(state.trained, 1);
  EXPECT_EQ(sumCheck.checked, 6 * 2 * 64);
  EXPECT_EQ(sumCheck.firstDifference, "");
#if !ZORVANE_REAL48
  // In single precision the case is met (the 48-bit real flushes such a product to a zero
  // that leaves the sum as it is).
  EXPECT_EQ(sumCheck.backFromNegativeZero, 1);
#endif
}

}  // namespace
