// The fixed parts of the training screen, drawn in the work area as a Run draws them;
// coordinates in the checks are screen coordinates (work area + 1).
#include "screens/training_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/start_up.h"
#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/system/console.h"
#include "screen_test_support.h"
#include "screens/command_screens.h"

namespace {

// Work-area coordinates to the screen.
constexpr int sx(int x) { return x + 1; }
constexpr int sy(int y) { return y + 1; }

class TrainingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installKeys("");
    setProgramArguments(0, nullptr);
    startUp();
    setgraphmode(state.graphMode);
    showStatus("");
  }

  // A region given in work-area coordinates.
  static void expectWorkRegion(const Picture& p, int x1, int y1, int x2, int y2, int colour) {
    expectRegion(p, sx(x1), sy(y1), sx(x2), sy(y2), colour);
  }
  // A label centred on work-area x with its top at y (checked from work-area x 1 on).
  static void expectCentredLabel(const Picture& p, int x, int y, const char* text, int colour,
                                 int background) {
    const int left = x - 4 * static_cast<int>(std::strlen(text));
    expectTextAt(p, sx(left), sy(y), text, colour, background, sx(1));
  }
};

TEST_F(TrainingScreenTest, FrameRegionsAndSeparators) {
  drawTrainingScreen();
  const Picture p = takePicture();
  // The tiles cover their labels at once; so do the mixbox panels left of their cells.
  expectWorkRegion(p, 1, 1, 73, 22, 14);
  expectWorkRegion(p, 1, 440, 73, 462, 14);
  expectWorkRegion(p, 503, 287, 549, 365, 15);
  expectWorkRegion(p, 503, 368, 549, 463, 15);
  // The two white strips; the test strip is clipped below work-area y 463.
  expectWorkRegion(p, 75, 1, 498, 23, 15);
  expectWorkRegion(p, 75, 440, 498, 463, 15);
  // Three-pixel light blue separators.
  expectWorkRegion(p, 0, 24, 636, 26, 9);
  expectWorkRegion(p, 499, 0, 501, 463, 9);
  expectWorkRegion(p, 1, 437, 498, 439, 9);
  EXPECT_EQ(pictureAt(p, sx(498), sy(100)), 0);
  EXPECT_EQ(pictureAt(p, sx(502), sy(100)), 0);
  EXPECT_EQ(pictureAt(p, sx(100), sy(27)), 0);
  EXPECT_EQ(pictureAt(p, sx(100), sy(436)), 0);
  EXPECT_EQ(pictureAt(p, 638, sy(25)), 15);  // clipped: the frame stays
  // The title tile with "Graphics" in light red, centred on 550.
  expectCentredLabel(p, 550, 7, "Graphics", 12, 14);
  expectWorkRegion(p, 502, 2, 517, 22, 14);
  // The network area is untouched by the frame.
  expectWorkRegion(p, 0, 50, 488, 400, 0);
}

TEST_F(TrainingScreenTest, GridAndMixboxPanelsHoldEmptyCellGrids) {
  drawTrainingScreen();
  const Picture p = takePicture();
  struct Panel {
    const char* name;
    int cellsTop;  // the top of row 1's cells: Y + 8
  };
  const Panel panels[] = {{"INPUT UNITS", 34},
                          {"HIDDEN LAYER", 123},
                          {"OUTPUT LAYER", 213},
                          {"MIXBOX hidden", 298},
                          {"MIXBOX output", 376}};
  for (const Panel& panel : panels) {
    SCOPED_TRACE(panel.name);
    int wrong = 0;
    for (int y = panel.cellsTop; y <= panel.cellsTop + 64; ++y) {
      for (int x = 558; x <= 622; ++x) {
        const bool border = (x - 558) % 8 == 0 || (y - panel.cellsTop) % 8 == 0;
        wrong += pictureAt(p, sx(x), sy(y)) != (border ? 0 : 15);
      }
    }
    EXPECT_EQ(wrong, 0);
    // White round the grid on the right.
    expectWorkRegion(p, 623, panel.cellsTop, 633, panel.cellsTop + 64, 15);
  }
}

TEST_F(TrainingScreenTest, LabelsAppearWithTheNextGridPanels) {
  drawTrainingScreen();
  const Picture frame = takePicture();
  drawGridPanels();
  const Picture panels = takePicture();
  struct Label {
    int x, y;
    const char* text;
    int background;
    bool visibleInFrame;
  };
  const Label labels[] = {
      {40, 4, "Input", 14, false},     {40, 13, "Patterns", 14, false},
      {35, 445, "Test", 14, false},    {30, 453, "Patterns", 14, false},
      {530, 50, "INPUT", 15, true},    {530, 65, "UNITS", 15, true},
      {530, 145, "HIDDEN", 15, true},  {530, 160, "LAYER", 15, true},
      {530, 230, "OUTPUT", 15, true},  {530, 245, "LAYER", 15, true},
      {530, 310, "MIXBOX", 15, false}, {530, 320, "for", 15, false},
      {530, 330, "HIDDEN", 15, false}, {530, 340, "LAYER", 15, false},
      {530, 390, "MIXBOX", 15, false}, {530, 400, "for", 15, false},
      {530, 410, "OUTPUT", 15, false}, {530, 420, "LAYER", 15, false},
  };
  for (const Label& label : labels) {
    SCOPED_TRACE(label.text);
    expectCentredLabel(panels, label.x, label.y, label.text, 0, label.background);
    if (label.visibleInFrame) {
      expectCentredLabel(frame, label.x, label.y, label.text, 0, label.background);
    }
  }
  // The second "Patterns" starts two pixels left of the work area: clipped, so the
  // frame's left edge stays white.
  expectRegion(panels, 0, sy(453), 0, sy(460), 15);
}

TEST_F(TrainingScreenTest, LayerDiagramClearsTheNetworkAreaAndDrawsPlatesAndFans) {
  drawTrainingScreen();
  showStatus("");  // as in a Run: thin lines again before the diagram
  drawNetwork1Box();
  drawNetwork2Box();
  drawLongTermMemoryBox();
  drawShortTermMemoryBox();
  drawLayerDiagram();
  const Picture p = takePicture();

  // The boxes are gone.
  expectWorkRegion(p, 2, 50, 108, 164, 0);
  expectWorkRegion(p, 2, 250, 108, 364, 0);
  expectWorkRegion(p, 400, 55, 466, 100, 0);
  expectWorkRegion(p, 400, 165, 466, 210, 0);

  // Plates: top row from x 189 to 379 (one pixel below and left of the bars' start), the
  // bottom row 74 rows lower from 120 to 310, with the grey edges drawn over them.
  struct Plate {
    int top;   // y of the top row
    int edge;  // y of the grey front edge
  };
  for (const Plate plate : {Plate{71, 141}, Plate{201, 271}, Plate{321, 391}}) {
    SCOPED_TRACE(plate.top);
    const int bottom = plate.top + 74;
    expectWorkRegion(p, 189, plate.top, 379, plate.top, 15);
    EXPECT_EQ(pictureAt(p, sx(188), sy(plate.top)), 0);
    EXPECT_EQ(pictureAt(p, sx(380), sy(plate.top)), 0);
    EXPECT_EQ(pictureAt(p, sx(189), sy(plate.top - 1)), 0);
    expectWorkRegion(p, 120, bottom, 308, bottom, 15);
    EXPECT_EQ(pictureAt(p, sx(309), sy(bottom)), 7);
    EXPECT_EQ(pictureAt(p, sx(310), sy(bottom)), 15);
    EXPECT_EQ(pictureAt(p, sx(119), sy(bottom)), 0);
    EXPECT_EQ(pictureAt(p, sx(311), sy(bottom)), 0);
    EXPECT_EQ(pictureAt(p, sx(120), sy(bottom + 1)), 0);
    // Front edge, the rising right edge and the short upright at x 309.
    expectWorkRegion(p, 120, plate.edge, 308, plate.edge, 7);
    expectWorkRegion(p, 309, plate.edge, 309, plate.edge + 4, 7);
    EXPECT_EQ(pictureAt(p, sx(378), sy(plate.edge - 69)), 7);
    EXPECT_EQ(pictureAt(p, sx(344), sy(plate.edge - 35)), 7);
  }

  // The fans: first lines from x 131 to 369, last lines from 305 to 195.
  for (const int top : {277, 147}) {
    const int bottom = top == 277 ? 320 : 200;
    SCOPED_TRACE(top);
    EXPECT_EQ(pictureAt(p, sx(131), sy(top)), 14);
    EXPECT_EQ(pictureAt(p, sx(369), sy(bottom)), 14);
    EXPECT_EQ(pictureAt(p, sx(305), sy(top)), 14);
    EXPECT_EQ(pictureAt(p, sx(195), sy(bottom)), 14);
    EXPECT_EQ(pictureAt(p, sx(130), sy(top)), 0);
    EXPECT_EQ(pictureAt(p, sx(370), sy(bottom)), 0);
  }

  expectCentredLabel(p, 400, 125, "OUTPUT LAYER", 14, 0);
  expectCentredLabel(p, 400, 245, "HIDDEN LAYER", 14, 0);
  expectCentredLabel(p, 400, 365, "INPUT UNITS", 14, 0);

  // Nothing else: black, white plates, grey edges, yellow fans and labels.
  int other = 0;
  for (int y = 50; y <= 400; ++y) {
    for (int x = 0; x <= 488; ++x) {
      const int c = pictureAt(p, sx(x), sy(y));
      other += c != 0 && c != 15 && c != 7 && c != 14;
    }
  }
  EXPECT_EQ(other, 0);
}

TEST_F(TrainingScreenTest, FiringBoxesAndMemoryBoxes) {
  drawLayerDiagram();
  drawNetwork1Box();
  drawNetwork2Box();
  drawLongTermMemoryBox();
  drawShortTermMemoryBox();
  const Picture p = takePicture();

  for (const int top : {250, 50}) {
    SCOPED_TRACE(top);
    const char* name = top == 250 ? "Network 1." : "Network 2.";
    expectCentredLabel(p, 55, top + 4, "Firing", 0, 15);
    expectCentredLabel(p, 55, top + 13, "Activities", 0, 15);
    expectCentredLabel(p, 55, top + 25, name, 0, 15);
    expectWorkRegion(p, 2, top + 33, 108, top + 114, 15);
    expectWorkRegion(p, 2, top, 108, top + 3, 15);
    EXPECT_EQ(pictureAt(p, sx(1), sy(top)), 0);
    EXPECT_EQ(pictureAt(p, sx(109), sy(top + 114)), 0);
  }

  for (const int top : {60, 170}) {
    SCOPED_TRACE(top);
    // Light red front face outlined in yellow, five pixels deep.
    EXPECT_EQ(pictureAt(p, sx(400), sy(top)), 14);
    EXPECT_EQ(pictureAt(p, sx(460), sy(top + 40)), 14);
    EXPECT_EQ(pictureAt(p, sx(465), sy(top + 35)), 14);
    EXPECT_EQ(pictureAt(p, sx(405), sy(top - 5)), 14);
    EXPECT_EQ(pictureAt(p, sx(466), sy(top + 35)), 0);
    expectCentredLabel(p, 430, top + 5, top == 60 ? "Long" : "Short", 15, 12);
    expectCentredLabel(p, 430, top + 15, "Term", 15, 12);
    // "Memory" covers x 406 to 453: no white beside it on its rows.
    expectCentredLabel(p, 430, top + 25, "Memory", 15, 12);
    expectWorkRegion(p, 401, top + 25, 405, top + 32, 12);
    expectWorkRegion(p, 454, top + 25, 459, top + 32, 12);
    expectWorkRegion(p, 401, top + 33, 459, top + 39, 12);
  }
}

TEST_F(TrainingScreenTest, SettingsLeftForTheNextOperation) {
  struct Case {
    const char* name;
    void (*operation)();
    int colour, fillPattern, fillColour;
    int thicknessBefore, thicknessAfter;
  };
  const Case cases[] = {
      {"drawTrainingScreen", drawTrainingScreen, 12, 1, 0, 1, 3},
      {"drawGridPanels", drawGridPanels, 0, 1, 15, 3, 3},
      {"drawMixboxPanels", drawMixboxPanels, 0, 1, 15, 3, 3},
      {"drawLayerDiagram", drawLayerDiagram, 14, 1, 15, 1, 1},
      {"clearNetworkArea", clearNetworkArea, 5, 0, 0, 3, 3},
      {"drawNetwork1Box", drawNetwork1Box, 0, 1, 15, 3, 3},
      {"drawNetwork2Box", drawNetwork2Box, 0, 1, 15, 3, 3},
      {"drawLongTermMemoryBox", drawLongTermMemoryBox, 15, 1, 12, 3, 3},
      {"drawShortTermMemoryBox", drawShortTermMemoryBox, 15, 1, 12, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showStatus("");
    setcolor(5);
    setfillstyle(1, 6);
    setlinestyle(0, 0, c.thicknessBefore);
    c.operation();
    const SurfaceSettings& s = screenSurface().settings();
    EXPECT_EQ(s.colour, c.colour);
    EXPECT_EQ(s.fillPattern, c.fillPattern);
    EXPECT_EQ(s.fillColour, c.fillColour);
    EXPECT_EQ(s.lineThickness, c.thicknessAfter);
    // No operation here sets the viewport or the justification.
    EXPECT_EQ(s.viewport.left, 1);
    EXPECT_EQ(s.viewport.bottom, 464);
    EXPECT_EQ(s.justifyHorizontal, 1);
  }
}

TEST_F(TrainingScreenTest, FrameOfTheTestPassStartsItsTextsAtX) {
  // The test pass re-enters the graphics mode and draws the frame before any status line:
  // the whole screen is the viewport and texts start at x.
  setgraphmode(state.graphMode);
  drawTrainingScreen();
  const Picture p = takePicture();
  expectTextAt(p, 550, 7, "Graphics", 12, 14);
  expectRegion(p, 1, 1, 73, 22, 14);
  expectRegion(p, 499, 0, 501, 479, 9);  // not clipped at the work area now
  expectRegion(p, 75, 440, 498, 473, 15);
}

}  // namespace
