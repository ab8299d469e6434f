// The networks run without touching the heap: global operator new is replaced in this
// test program (counting_new.cpp, so no other test is affected) by one that counts.
#include "core/association_layer.h"
#include "core/competitive_layer.h"
#include "core/normalisation.h"
#include "core/random_weights.h"
#include "core_test_support.h"
#include "counting_new.h"
#include "platform/picture/graphics.h"
#include "platform/system/backend.h"
#include "screens/bars_and_meters.h"

namespace {

class NoAllocationTest : public CoreTest {
 protected:
  // One pattern through both networks as a Run takes it; returns the allocations made.
  static int allocationsOfOnePattern();
};

int NoAllocationTest::allocationsOfOnePattern() {
  setPattern({"00111100", "01000010", "10000001", "10000001", "11111111", "10000001", "10000001",
              "10000001"});
  state.net1Cycles = 20;
  const int before = heapAllocations();
  initRandomWeights();
  normaliseInput();
  restoreWeights();
  runNetwork1();
  winnerGridToPattern();
  clearWinnerGrid();
  normaliseInput();
  clearUnits();
  trainNetwork2();
  clearUnits();
  recallNetwork2();
  return heapAllocations() - before;
}

TEST_F(NoAllocationTest, NetworksAllocateNothing) {
  networkDisplay = noNetworkDisplay();
  EXPECT_EQ(allocationsOfOnePattern(), 0);
  // The replacement is in force: a direct call (which may not be elided) is counted.
  const int probeBefore = heapAllocations();
  ::operator delete(::operator new(sizeof(int)));
  EXPECT_EQ(heapAllocations() - probeBefore, 1);
}

// The live meters and bars drawing into the screen, as in a Run.
TEST_F(NoAllocationTest, NetworksDrawingTheScreenAllocateNothing) {
  setgraphmode(VGAHI);
  setviewport(1, 1, kScreenWidth - 3, kScreenHeight - 16, 1);
  state.patternColour = 1;
  installNetworkDisplay();
  // The program chooses its backend at start, before any Run: every shown step asks it.
  installBackend(makeHeadlessBackend());
  const auto drawnBefore = screenSurface().drawCount();
  EXPECT_EQ(allocationsOfOnePattern(), 0);
  EXPECT_GT(screenSurface().drawCount(), drawnBefore);  // the display did draw
}

}  // namespace
