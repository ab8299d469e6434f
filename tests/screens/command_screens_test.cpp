// The status line and frame, the title and command screen, and the help screen, checked
// at their screen coordinates.
#include "screens/command_screens.h"

#include <gtest/gtest.h>

#include "app/start_up.h"
#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/system/console.h"
#include "screen_test_support.h"

namespace {

class CommandScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installKeys("");
    setProgramArguments(0, nullptr);
    startUp();
  }
};

struct StatusCase {
  const char* text;
  int colour;
  int left;  // where the centred text starts on the screen
};

TEST_F(CommandScreensTest, StatusLineClearsTheStripCentresTheTextAndFramesTheWorkArea) {
  const StatusCase cases[] = {
      {"Zorvane             ", 14, 239},  // the 13 blanks put the word 52 px left of 319
      {"HELP", 14, 303},
      {" You must first train the network", 10, 187},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.text);
    setgraphmode(state.graphMode);
    setfillstyle(1, 4);
    bar(0, 0, 639, 479);
    setcolor(c.colour);
    showStatus(c.text);
    const Picture screen = takePicture();

    // The strip y 467..479 holds nothing but the text, with its top at 469.
    const TextReference reference(c.left, 469, c.text);
    int wrong = 0;
    for (int y = 467; y <= 479; ++y) {
      for (int x = 0; x <= 639; ++x) {
        wrong += pictureAt(screen, x, y) != (reference.set(x, y) ? c.colour : 0);
      }
    }
    EXPECT_EQ(wrong, 0);

    // The frame (0,0)-(638,465) in maxColour; what lies beside it is left alone.
    expectRegion(screen, 0, 0, 638, 0, 15);
    expectRegion(screen, 0, 465, 638, 465, 15);
    expectRegion(screen, 0, 0, 0, 465, 15);
    expectRegion(screen, 638, 0, 638, 465, 15);
    EXPECT_EQ(pictureAt(screen, 639, 0), 4);
    EXPECT_EQ(pictureAt(screen, 1, 1), 4);
    EXPECT_EQ(pictureAt(screen, 320, 466), 4);

    const SurfaceSettings& s = screenSurface().settings();
    EXPECT_EQ(s.viewport.left, 1);
    EXPECT_EQ(s.viewport.top, 1);
    EXPECT_EQ(s.viewport.right, 637);
    EXPECT_EQ(s.viewport.bottom, 464);
    EXPECT_TRUE(s.viewport.clip);
    EXPECT_EQ(s.colour, 15);
    EXPECT_EQ(s.justifyHorizontal, 1);
    EXPECT_EQ(s.justifyVertical, 2);
    EXPECT_EQ(s.fillPattern, 0);
    EXPECT_EQ(s.fillColour, 0);
    EXPECT_EQ(s.lineStyle, 0);
    EXPECT_EQ(s.lineThickness, 1);
  }
}

TEST_F(CommandScreensTest, StatusTextBeyond255CharactersIsCut) {
  // 300 characters: only the first 255 are drawn, centred on x 319 (2040 px wide,
  // starting at -701); all 300 would start at -881, four pixels off in their glyphs.
  char text[301];
  for (int i = 0; i < 300; ++i) text[i] = 'X';
  text[300] = '\0';
  setcolor(14);
  showStatus(text);
  char cut[256];
  for (int i = 0; i < 255; ++i) cut[i] = 'X';
  cut[255] = '\0';
  const TextReference reference(319 - 1020, 469, cut);
  const Picture screen = takePicture();
  int wrong = 0;
  for (int y = 469; y <= 476; ++y) {
    for (int x = 0; x <= 639; ++x)
      wrong += pictureAt(screen, x, y) != (reference.set(x, y) ? 14 : 0);
  }
  EXPECT_EQ(wrong, 0);
}

struct ScreenText {
  int x, y;
  const char* text;
  int colour;
  int background;
};

TEST_F(CommandScreensTest, CommandScreenShowsTitleCreditsMenuAndDate) {
  state.today = {2026, 3, 5};
  drawCommandScreen();
  const Picture screen = takePicture();

  const ScreenText texts[] = {
      {202, 60, "Zorvane", 14, 0},
      {232, 80, "written by", 12, 0},
      {202, 100, "the Zorvane team, 2026", 14, 0},
      {150, 135, "Neural pattern workshop", 10, 0},
      {160, 155, "The Zorvane project", 10, 0},
      {170, 180, "Contact: see the README", 10, 0},
      // Numbers without leading blanks or zeros: the cells after them stay black.
      {500, 410, "Day   : 5   ", 10, 0},
      {500, 420, "Month : 3   ", 10, 0},
      {500, 430, "Year  : 2026  ", 10, 0},
      {230, 335, "Commands", 12, 15},
      {230, 350, " ... Help  ", 14, 0},
      {230, 365, " ... Make  ", 14, 0},
      {230, 380, " ... Run   ", 14, 0},
      {230, 395, " ... Results", 14, 0},
      {230, 410, " ... STOP  ", 14, 0},
  };
  for (const ScreenText& t : texts) {
    expectTextAt(screen, t.x, t.y, t.text, t.colour, t.background);
  }

  // The white header bar round "Commands".
  EXPECT_EQ(pictureAt(screen, 200, 332), 15);
  EXPECT_EQ(pictureAt(screen, 342, 346), 15);
  EXPECT_EQ(pictureAt(screen, 343, 346), 0);

  // The fan: every line from (161 + 7i, 195) to (349 - 5i, 325).
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(pictureAt(screen, 161 + 7 * i, 195), 14) << "line " << i;
    EXPECT_EQ(pictureAt(screen, 349 - 5 * i, 325), 14) << "line " << i;
  }
  EXPECT_EQ(pictureAt(screen, 167, 195), 0);
  EXPECT_EQ(pictureAt(screen, 349, 326), 0);

  // The menu boxes, one pixel right and down of (212..225, 350..358) + 15 per item:
  // item 1 solid white with depth 3, items 2 to 5 empty with depth 2, outlined light green.
  for (int item = 1; item <= 5; ++item) {
    SCOPED_TRACE(item);
    const int top = 351 + 15 * (item - 1);
    const int bottom = top + 8;
    EXPECT_EQ(pictureAt(screen, 213, top), 10);
    EXPECT_EQ(pictureAt(screen, 226, bottom), 10);
    EXPECT_EQ(pictureAt(screen, 212, top), 0);
    expectRegion(screen, 214, top + 1, 225, bottom - 1, item == 1 ? 15 : 0);
    // The receding side from the lower right corner: 3 pixels deep for item 1, else 2.
    EXPECT_EQ(pictureAt(screen, 228, bottom - 2), 10);
    EXPECT_EQ(pictureAt(screen, 229, bottom - 3), item == 1 ? 10 : 0);
  }
  EXPECT_EQ(state.menuBox.left, 212);
  EXPECT_EQ(state.menuBox.right, 225);
  EXPECT_EQ(state.menuBox.top, 350);
  EXPECT_EQ(state.menuBox.bottom, 358);

  // The status title and the frame are part of the command screen.
  expectTextAt(screen, 239, 469, "Zorvane", 14, 0);
  EXPECT_EQ(pictureAt(screen, 0, 0), 15);
  EXPECT_EQ(pictureAt(screen, 638, 465), 15);
}

TEST_F(CommandScreensTest, TitleScreenStartsFromAFreshGraphicsMode) {
  setfillstyle(1, 4);
  bar(0, 0, 639, 479);
  setviewport(100, 100, 200, 200, 1);
  drawTitleScreen();
  const Picture screen = takePicture();
  // Cleared, and drawn in screen coordinates with texts starting at x.
  EXPECT_EQ(pictureAt(screen, 5, 5), 0);
  EXPECT_EQ(pictureAt(screen, 639, 479), 0);
  expectTextAt(screen, 202, 60, "Zorvane", 14, 0);
  // The title screen alone has neither frame nor status line.
  EXPECT_EQ(pictureAt(screen, 0, 0), 0);
  EXPECT_EQ(countOther(screen, 0, 467, 639, 479, 0), 0);
}

TEST_F(CommandScreensTest, HelpScreenShowsEveryLineThenWaitsForAKey) {
  setfillstyle(1, 4);
  bar(600, 10, 620, 20);
  ScriptedKeys& keys = installKeys(" ");
  showHelp();
  ASSERT_EQ(keys.keysAsked(), 1);
  EXPECT_EQ(keys.keysLeft(), 0U);
  const Picture& screen = keys.pictureAtKey(0);

  const ScreenText texts[] = {
      {50, 45, "HELP: This part of the meny option.", 14, 0},
      {50, 70, "Use up and down arrows to move on command meny", 14, 0},
      {50, 90, "RUN: Your pattern files (both training and test set)", 14, 0},
      {50, 105, "will be read by the program and the training", 14, 0},
      {50, 120, "will be started.", 14, 0},
      {50, 145, "MAKE: You can change your parameters before", 14, 0},
      {50, 160, "you train the network.", 14, 0},
      {50, 200, "RESULTS: All training and test result will be", 14, 0},
      {50, 215, "shown respectively", 14, 0},
      {50, 240, "STOP: This command terminates the program.", 14, 0},
      {50, 290, "ESC button stops your program. You can only", 14, 0},
      {50, 305, "use this button when the program waits a", 14, 0},
      {50, 320, "RETURN command.", 14, 0},
      {400, 400, "Good Luck !", 14, 0},
      {400, 420, "The Zorvane team", 14, 0},
      {303, 469, "HELP", 14, 0},
  };
  for (const ScreenText& t : texts) {
    expectTextAt(screen, t.x, t.y, t.text, t.colour, t.background);
  }
  EXPECT_EQ(pictureAt(screen, 610, 15), 0);  // the screen was cleared first
  EXPECT_EQ(pictureAt(screen, 0, 0), 15);    // the frame
}

}  // namespace
