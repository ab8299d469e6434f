// Start-up, the menu and the command loop, and the ways the program ends, driven by a key
// script; the ways out run in a child process (death tests).
#include "app/start_up.h"
#include "screens/key_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/session/batch_report.h"
#include "platform/system/backend.h"
#include "platform/system/console.h"
#include "platform/system/ways_out.h"
#include "screens/command_screens.h"
#include "screens/screen_test_support.h"

using namespace std::string_literals;
using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The program keeps its state, keys and settings outside any object, so this fixture sets them
// before a test, and the tests may run in any order.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installKeys("");
    setProgramArguments(0, nullptr);
    setStartUpSettings({});
    setGraphicsFailureDetail(nullptr);
    setBatchMode(false);
    setEndOfInputHandler(endAtKeyWait);
  }
  // Clears the settings after the last test of the fixture too, so that a startUp elsewhere in the
  // same process begins from the plain defaults.
  void TearDown() override { setStartUpSettings({}); }

  // Start-up and the command screen, then keys for the menu.
  ScriptedKeys& commandScreenWith(std::string keys) {
    // The order matters: startUp opens the graphics that the command screen is drawn on. The keys
    // come last, so key 0 of the returned script is the first one the menu asks for.
    startUp();
    drawCommandScreen();
    return installKeys(std::move(keys));
  }
};

// The console output of a child process goes to its standard error, where a death test
// can match it.
void runToTheEnd() {
  dup2(2, 1);
  programEntry();
}

TEST_F(StartUpTest, StartUpSetsDefaultsDateKeyAndTheVgaMode) {
  // These values differ from what startUp must leave, so the checks below cannot pass on old
  // contents.
  state.net1Cycles = 3;
  state.trained = 1;
  state.lastKey = 'q';
  startUp();
  EXPECT_EQ(state.net1Cycles, 150);
  EXPECT_EQ(state.patternCount, 2);
  EXPECT_EQ(state.trained, 0);
  EXPECT_EQ(state.lastKey, ' ');
  EXPECT_EQ(state.graphDriver, VGA);
  EXPECT_EQ(state.graphMode, VGAHI);
  EXPECT_EQ(state.maxX, 639);
  EXPECT_EQ(state.maxY, 479);
  EXPECT_EQ(state.maxColour, 15);
  EXPECT_TRUE(graphicsOpen());
  const SystemDate date = getDate();
  EXPECT_EQ(state.today.year, date.year);
  EXPECT_EQ(state.today.month, date.month);
  EXPECT_EQ(state.today.day, date.day);
}

TEST_F(StartUpTest, SettingsOfTheCommandLineAreAppliedOverTheDefaults) {
  setStartUpSettings({{"net1Cycles", "7"}, {"learningRate", "0.5"}, {"net1Cycles", "9"}});
  // A value that is neither the default nor in the settings: finding 2 afterwards shows that the
  // defaults are set first and the settings go on top of them.
  state.patternCount = 40;
  startUp();
  EXPECT_EQ(state.net1Cycles, 9);  // in their order: the last one counts
  EXPECT_TRUE(state.learningRate == Real(0.5));
  EXPECT_EQ(state.patternCount, 2);  // the rest from the defaults
  EXPECT_TRUE(state.inhibition == Real(0.9));
}

TEST_F(StartUpTest, HighResolutionOnlyForSlashHInTheFirstArgument) {
  struct Case {
    std::vector<std::string> arguments;
    bool high;
  };
  const Case cases[] = {
      {{"/h"}, true},       {{"/H"}, true}, {{"/Hxyz"}, true}, {{"/hq", "x"}, true},
      {{"/"}, false},       {{"H"}, false}, {{"-H"}, false},   {{"/x"}, false},
      {{"x", "/H"}, false}, {{}, false},    {{"//H"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.arguments;
    // The program's name takes argv[0], so the first word of a case is argv[1]. Only that word
    // decides: {"x", "/H"} stays false, while anything may follow the letter, as in "/Hxyz".
    std::vector<char*> argv{const_cast<char*>("zorvane")};
    for (std::string& word : words) argv.push_back(word.data());
    setProgramArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(highResolutionArgument(), c.high)
        << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
  // argv and its words live only inside the loop, so the arguments go back to none, whatever
  // setProgramArguments keeps of them.
  setProgramArguments(0, nullptr);
}

// The high flag changes the mode only for EGA and EGA64, 0 without it and 1 with it. MCGA modes 4
// and 5 become 1 while 2 and 3 stay, and PC3270, which has no treatment of its own here, ends as
// CGA in mode 1.
TEST_F(StartUpTest, AdapterTableChoosesDriverAndMode) {
  struct Case {
    int detectedDriver, detectedMode;
    bool high;
    int driver, mode;
  };
  const Case cases[] = {
      {CGA, 4, false, CGA, 1},          {CGA, 4, true, CGA, 1},
      {MCGA, 5, false, MCGA, 1},        {MCGA, 4, false, MCGA, 1},
      {MCGA, 3, false, MCGA, 3},        {MCGA, 2, true, MCGA, 2},
      {EGA, 1, false, EGA, 0},          {EGA, 1, true, EGA, 1},
      {EGA64, 1, false, EGA64, 0},      {EGA64, 1, true, EGA64, 1},
      {EGAMONO, 3, true, EGAMONO, 3},   {IBM8514, 1, false, IBM8514, 1},
      {HERCMONO, 0, true, HERCMONO, 0}, {ATT400, 5, false, ATT400, 1},
      {ATT400, 2, false, ATT400, 1},    {ATT400, 3, false, ATT400, 3},
      {ATT400, 0, false, ATT400, 0},    {VGA, VGAHI, true, VGA, VGAHI},
      {VGA, VGAHI, false, VGA, VGAHI},  {PC3270, 0, false, CGA, 1},
  };
  for (const Case& c : cases) {
    // chooseGraphicsMode reads the detected pair from state and writes its choice back to the same
    // fields, so both must be set anew for each row.
    state.graphDriver = static_cast<std::int16_t>(c.detectedDriver);
    state.graphMode = static_cast<std::int16_t>(c.detectedMode);
    chooseGraphicsMode(c.high);
    EXPECT_EQ(state.graphDriver, c.driver) << c.detectedDriver << "/" << c.detectedMode;
    EXPECT_EQ(state.graphMode, c.mode) << c.detectedDriver << "/" << c.detectedMode;
  }
}

// Screen row of the inside of menu box n (1..5).
int boxInside(int item) { return 355 + 15 * (item - 1); }

// The arrows are known by their second byte, the scan codes 80 and 72, which are the letters P and
// H; a 0 before them changes nothing. The bar stops at both ends: PPPHHHHH goes from 1 to 4 and
// back to 1. Strings with a 0 inside need the s suffix, or they would end there.
TEST_F(StartUpTest, MenuKeysMoveTheHighlight) {
  struct Case {
    std::string keys;  // ends with Return
    int item;
  };
  const Case cases[] = {
      {"\r", 1},       {"P\r", 2},    {"PP\r", 3},  {"PPPP\r", 5},
      {"PPPPPP\r", 5}, {"H\r", 1},    {"PPH\r", 2}, {"\0P\r"s, 2},
      {"P\0H\r"s, 1},  {"\x1b\r", 1}, {"xq \r", 1}, {"PPPHHHHH\r", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ScriptedKeys& keys = commandScreenWith(c.keys);
    state.menuItem = 1;
    menuSelect();
    EXPECT_EQ(keys.keysLeft(), 0U);
    EXPECT_EQ(state.menuItem, c.item);
    EXPECT_EQ(state.menuBox.top, 350 + 15 * (c.item - 1));
    EXPECT_EQ(state.menuBox.bottom, 358 + 15 * (c.item - 1));
    EXPECT_EQ(state.keyCode, 13);
    // Just before Return the highlighted box alone is filled white.
    const Picture& beforeReturn = keys.pictureAtKey(keys.keysAsked() - 1);
    // Column 219 lies inside the boxes, so one pixel per box tells filled from empty. Looking at
    // all five also shows that the box left behind was emptied.
    for (int item = 1; item <= 5; ++item) {
      EXPECT_EQ(pictureAt(beforeReturn, 219, boxInside(item)), item == c.item ? 15 : 0)
          << "box " << item;
    }
  }
}

TEST_F(StartUpTest, MovedBoxesAreRedrawnWithDepthTwo) {
  // Three keys give three pictures, numbered from 0 and taken as the key is asked for: 0 before
  // Down, 1 after it, 2 after Up.
  ScriptedKeys& keys = commandScreenWith("PH\r");
  state.menuItem = 1;
  menuSelect();
  const Picture& down = keys.pictureAtKey(1);  // after Down
  // Item 1 emptied, still outlined light green; its depth-3 edge stays from before.
  expectRegion(down, 214, 352, 225, 358, 0);
  EXPECT_EQ(pictureAt(down, 213, 351), 10);
  EXPECT_EQ(pictureAt(down, 229, 356), 10);
  // Item 2 filled white, with depth 2.
  expectRegion(down, 214, 367, 225, 373, 15);
  EXPECT_EQ(pictureAt(down, 228, 372), 10);
  // The same spot one box lower than the pixel checked above, 356 + 15 = 371. It is black here
  // because depth 2 ends at column 228, where the depth 3 of the first drawing reached 229.
  EXPECT_EQ(pictureAt(down, 229, 371), 0);
  const Picture& up = keys.pictureAtKey(2);  // and back up
  expectRegion(up, 214, 352, 225, 358, 15);
  expectRegion(up, 214, 367, 225, 373, 0);
}

TEST_F(StartUpTest, UpAtHelpAndDownAtStopDrawNothing) {
  {
    // Picture 0 is taken before Up and picture 1 after it, with the bar on Help, the first item.
    ScriptedKeys& keys = commandScreenWith("H\r");
    menuSelect();
    EXPECT_EQ(keys.pictureAtKey(0), keys.pictureAtKey(1));
  }
  {
    // Four Downs lead from item 1 to item 5. Picture 3 stands before the fourth and picture 4
    // after it, so those two differ; the fifth Down lies between pictures 4 and 5 and must change
    // nothing.
    ScriptedKeys& keys = commandScreenWith("PPPPP\r");
    menuSelect();
    EXPECT_NE(keys.pictureAtKey(3), keys.pictureAtKey(4));  // the last Down that moves
    EXPECT_EQ(keys.pictureAtKey(4), keys.pictureAtKey(5));
  }
}

TEST_F(StartUpTest, ReturnRingsTheBellAndEmptiesTheWorkArea) {
  ScriptedKeys& keys = commandScreenWith("\r");
  menuSelect();
  EXPECT_EQ(keys.bells(), 1);
  // Taken after menuSelect has returned, since no key is asked for once Return has emptied the
  // area.
  const Picture screen = takePicture();
  expectRegion(screen, 1, 1, 637, 464, 0);
  expectRegion(screen, 0, 0, 638, 0, 15);  // the frame and the status line stay
  expectTextAt(screen, 239, 469, "Zorvane", 14, 0);
}

TEST_F(StartUpTest, ResultsBeforeAnyRunAreRefused) {
  // Results, a key at the refusal, then STOP.
  ScriptedKeys& keys = commandScreenWith("PPP\rxPPPP\r");
  commandLoop();
  EXPECT_EQ(keys.keysLeft(), 0U);
  const Picture& refusal = keys.pictureAtKey(4);
  EXPECT_EQ(keys.bellsAtKey(4), 2);  // Return, then the refusal's own bell
  // The status text in the light green the menu left; the request centred on x 100 of
  // the work area with its top at 100, in maxColour; the work area empty otherwise.
  expectTextAt(refusal, 187, 469, " You must first train the network", 10, 0);
  expectTextAt(refusal, 25, 101, "Please press RETURN", 15, 0);
  // These two checks leave out rows 101 to 108, where the 8 pixel high request stands, and demand
  // black in the rest of the work area.
  EXPECT_EQ(countOther(refusal, 1, 1, 637, 100, 0), 0);
  EXPECT_EQ(countOther(refusal, 1, 109, 637, 464, 0), 0);
  // Then the command screen again, highlight on Help.
  const Picture& back = keys.pictureAtKey(5);
  EXPECT_EQ(pictureAt(back, 219, boxInside(1)), 15);
  expectTextAt(back, 239, 469, "Zorvane", 14, 0);
  // These are the values after the loop has ended: STOP was item 5, yet menuItem is back at 1.
  EXPECT_EQ(state.lastKey, kKeyEscape);
  EXPECT_EQ(state.menuItem, 1);
}

TEST_F(StartUpTest, AnArrowAtAKeyWaitMovesTheBarOnTheCommandScreen) {
  // Help; Down at its wait: the 0 ends the wait, the 80 moves the bar to Make; then
  // three Downs more to STOP.
  ScriptedKeys& keys = commandScreenWith("\r\0PPPP\r"s);
  commandLoop();
  EXPECT_EQ(keys.keysLeft(), 0U);
  const Picture& afterScanCode = keys.pictureAtKey(3);
  EXPECT_EQ(pictureAt(afterScanCode, 219, boxInside(2)), 15);
  EXPECT_EQ(pictureAt(afterScanCode, 219, boxInside(1)), 0);
}

TEST_F(StartUpTest, WaitForKeyDropsTheKeyAndKeepsLastKey) {
  startUp();
  state.lastKey = 'm';
  // An arrow key arrives as two bytes. waitForKey takes only the 0, so one key is left over, and
  // the key it read is not stored in lastKey.
  ScriptedKeys& keys = installKeys("\0H"s);
  waitForKey();
  EXPECT_EQ(keys.keysLeft(), 1U);
  EXPECT_EQ(state.lastKey, 'm');
}

// The last line is searched for as a part of the child's output, so a row may give just its
// beginning.
struct WayOut {
  const char* name;
  std::string keys;
  bool batch;
  int exitCode;
  const char* lastLine;
};

// STOP ends with 0, except in a batch run that has trained nothing. Escape at a key wait and
// running out of keys end with 1 and "All done.", whereas Escape in the menu is passed over and
// the Downs after it still count.
TEST_F(StartUpTest, WaysOutOfTheProgram) {
  const WayOut cases[] = {
      {"STOP", "PPPP\r", false, 0, "Son........................................\n"},
      {"Escape at the help screen", "\r\x1b", false, 1, "All done.\n"},
      {"Escape at the refusal of Results", "PPP\r\x1b", false, 1, "All done.\n"},
      {"Escape in the menu is ignored", "\x1bPPPP\r", false, 0, "Son......"},
      {"end of the keys in the menu", "P", false, 1, "All done.\n"},
      {"STOP in a batch run without a Run", "PPPP\r", true, 1, "Son......"},
  };
  for (const WayOut& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys and batch mode are set before EXPECT_EXIT so that the child process has them. What the
    // child does to its state does not come back to this process.
    installKeys(c.keys);
    setBatchMode(c.batch);
    EXPECT_EXIT(runToTheEnd(), ExitedWithCode(c.exitCode), HasSubstr(c.lastLine));
  }
  // The last row leaves batch mode on in this process.
  setBatchMode(false);
}

TEST_F(StartUpTest, StopAfterARunEndsABatchRunWithZero) {
  struct Case {
    bool batch;
    int trained;
    int exitCode;
  };
  // Only a batch run without training gives 1; outside a batch the value of trained makes no
  // difference.
  const Case cases[] = {{true, 1, 0}, {true, 0, 1}, {false, 0, 0}, {false, 1, 0}};
  for (const Case& c : cases) {
    startUp();
    drawCommandScreen();
    setBatchMode(c.batch);
    // Has to come after startUp, which sets trained to 0.
    state.trained = static_cast<std::int16_t>(c.trained);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          endProgram();
        },
        ExitedWithCode(c.exitCode), HasSubstr("Son........................................\n"))
        << "batch " << c.batch << ", trained " << c.trained;
  }
  setBatchMode(false);
}

// With result 0 checkGraphics must return without asking for a key; otherwise the x would be used
// up and an ordinary start would wait.
TEST_F(StartUpTest, GraphicsCheckPassesResultZero) {
  startUp();
  ScriptedKeys& keys = installKeys("x");
  checkGraphics(0);
  EXPECT_EQ(keys.keysAsked(), 0);
}

// Unlike at the other key waits, Escape and the end of the keys count as ordinary keys here. All
// three rows must give the same two messages, exit code 1 and no "All done.".
TEST_F(StartUpTest, FailedGraphicsStartReportsWaitsAndEndsWithOne) {
  struct Case {
    const char* name;
    const char* detail;
    std::string keys;
  };
  const Case cases[] = {
      {"a key", "no display here", "x"},
      {"Escape is just a key here", "no display here", "\x1b"},
      {"the end of the keys counts as the key", "no display here", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installKeys(c.keys);
    // The detail appears in brackets in the second message, and it must be set before the child
    // process calls startUp.
    setGraphicsFailureDetail(c.detail);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          closegraph();  // as at the program's start
          startUp();
        },
        ExitedWithCode(1),
        AllOf(HasSubstr("Graphics error: Graphics hardware not detected\n"),
              HasSubstr("\nNo window could be opened (no display here); run with --headless"),
              Not(HasSubstr("All done."))));
  }
  // Taken back so that a later graphics error in this process does not report the detail of these
  // cases.
  setGraphicsFailureDetail(nullptr);
}

// SetUp has cleared the detail, so only the line with the error's text may appear, without the
// advice about the window.
TEST_F(StartUpTest, GraphicsErrorWithoutDetailIsOneLine) {
  closegraph();
  // The one key is for the wait that follows the message.
  installKeys("x");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        checkGraphics(-3);
      },
      ExitedWithCode(1),
      AllOf(HasSubstr("Graphics error: Device driver file not found\n"),
            Not(HasSubstr("No window"))));
}

}  // namespace
