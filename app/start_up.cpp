/*
 * Carries the program from start-up to exit: programEntry prepares the state, draws the command
 * screen, runs the menu loop and ends the process. Control passes through the shared state:
 * menuSelect moves menuItem and returns on Return, commandLoop acts on that item, and an Escape
 * left in lastKey ends the loop. The start-up settings and the batch hook wait in variables of
 * this file, so they must be set before startUp and endProgram use them.
 */
#include "app/start_up.h"

#include "core/network_state.h"
#include "pipeline/run_training.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/session/batch_report.h"
#include "platform/system/command_menu.h"
#include "platform/system/console.h"
#include "platform/system/ways_out.h"
#include "screens/command_screens.h"
#include "screens/key_wait.h"
#include "screens/parameter_editor.h"
#include "screens/results_viewer.h"

namespace {

std::vector<std::pair<std::string, std::string>> startUpSettings;
void (*afterBatchRun)() = nullptr;
bool batchRunFailed = false;

constexpr std::int16_t kFirstBoxTop = 350;
constexpr int kBoxStep = 15;
// Top of the Stop item's box, derived from the item constants so that the lower limit of the menu
// follows them.
constexpr std::int16_t kLastBoxTop = kFirstBoxTop + (kMenuStop - kMenuHelp) * kBoxStep;

// Up or Down in the menu: the highlighted box is emptied, the box one item further is
// filled. Both are redrawn with depth 2, also item 1's, first drawn with depth 3.
void moveMenuBox(int direction) {
  // A reference, so the shift below is kept for the next move. The box and menuItem must move
  // together: menuSelect checks only the box's position against the limits.
  MenuBox& box = state.menuBox;
  setfillstyle(kEmptyFill, kBlack);
  bar3d(box.left, box.top, box.right, box.bottom, 2, 1);
  box.top = static_cast<std::int16_t>(box.top + direction * kBoxStep);
  box.bottom = static_cast<std::int16_t>(box.bottom + direction * kBoxStep);
  state.menuItem = static_cast<std::int16_t>(state.menuItem + direction);
  setfillstyle(kSolidFill, kWhite);
  bar3d(box.left, box.top, box.right, box.bottom, 2, 1);
}

void refuseResults() {
  ringBell();
  // Drawn in the light green that menuSelect left; the request below in maxColour,
  // centred, as showStatus leaves them.
  showStatus(" You must first train the network");
  outtextxy(100, 100, "Please press RETURN");
  // Holds the message on the screen; commandLoop clears the viewport as soon as this returns.
  waitForKey();
}

}  // namespace

void setAfterBatchRun(void (*afterRun)()) { afterBatchRun = afterRun; }
void setBatchRunFailed() { batchRunFailed = true; }

bool checkStartUpSettings(const std::vector<std::pair<std::string, std::string>>& settings,
                          std::string& error) {
  // Checking uses the same call that later applies the settings, and it stops at the first
  // refusal, so pairs before that one have already gone through the setter.
  for (const auto& [name, value] : settings) {
    if (!setParameterFromText(name, value, error)) {
      error = "--set " + name + "=" + value + ": " + error;
      return false;
    }
  }
  return true;
}

void setStartUpSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
  startUpSettings = settings;
}

bool highResolutionArgument() {
  if (argumentCount() < 1) return false;
  const char* first = argument(1);
  // The second character is looked at only after a "/", so an empty argument is not read past its
  // end; for "/" alone it is the terminator, which matches neither letter.
  return first[0] == '/' && (first[1] == 'H' || first[1] == 'h');
}

void chooseGraphicsMode(bool highResolution) {
  std::int16_t& driver = state.graphDriver;
  std::int16_t& mode = state.graphMode;
  switch (driver) {
    case CGA:
      mode = 1;  // CGAC1
      break;
    case MCGA:
      if (mode == 4 || mode == 5) mode = 1;  // MCGAMed, MCGAHi -> MCGAC1
      break;
    case EGA:
    case EGA64:
      // The one place where the /H argument has an effect: 1 is the EGA high-resolution mode, 0
      // the low one.
      mode = highResolution ? 1 : 0;
      break;
    case ATT400:
      if (mode == 1 || mode == 2 || mode == 4 || mode == 5) mode = 1;  // ATT400C1
      break;
    case PC3270:
      // The driver changes here as well as the mode, so startUp must take both back from the state
      // before it calls initgraph.
      driver = CGA;
      mode = 1;
      break;
    default:  // EGAMono, IBM8514, HercMono, VGA: the detected mode
      break;
  }
}

void setStartUpParameters() {
  // The defaults must come first or they would overwrite the settings. The pairs are applied in
  // order, so for a repeated name the last one stands.
  setDefaults();
  // Checked before anything started, so they cannot fail here.
  for (const auto& [name, value] : startUpSettings) {
    std::string error;
    setParameterFromText(name, value, error);
  }
}

void startUp() {
  setStartUpParameters();
  clearGrids();
  clearWeights();
  clearUnits();

  const SystemDate date = getDate();
  state.today = {date.year, date.month, date.day};

  const bool highResolution = highResolutionArgument();

  state.lastKey = ' ';

  // The graphics calls work on int variables while the state keeps 16-bit fields, hence the
  // copying to the state and back around chooseGraphicsMode.
  int driver = DETECT;
  int mode = 0;
  detectgraph(driver, mode);
  state.graphDriver = static_cast<std::int16_t>(driver);
  state.graphMode = static_cast<std::int16_t>(mode);
  checkGraphics(static_cast<std::int16_t>(graphresult()));

  chooseGraphicsMode(highResolution);

  driver = state.graphDriver;
  mode = state.graphMode;
  initgraph(driver, mode, "");
  checkGraphics(static_cast<std::int16_t>(graphresult()));

  // Asked for only now, because colours and size depend on the mode that initgraph opened.
  state.maxColour = static_cast<std::int16_t>(getmaxcolor());
  state.maxX = static_cast<std::int16_t>(getmaxx());
  state.maxY = static_cast<std::int16_t>(getmaxy());
}

void menuSelect() {
  do {
    setcolor(kLightGreen);
    state.lastKey = readKey();
    // Each half of an extended key on its own: the 0 matches nothing.
    state.keyCode = static_cast<unsigned char>(state.lastKey);
    // The box's position sets the limits. Up needs a top below 350 on the screen, that is a larger
    // number; Down is allowed up to one step of 15 before kLastBoxTop, so the last move lands
    // exactly on it.
    if (state.keyCode == kScanUp && state.menuBox.top > kFirstBoxTop) moveMenuBox(-1);
    if (state.keyCode == kScanDown && state.menuBox.top <= kLastBoxTop - kBoxStep) moveMenuBox(+1);
    if (state.keyCode == kKeyReturn) {
      ringBell();
      clearviewport();
    }
  } while (state.keyCode != kKeyReturn);
}

void commandLoop() {
  // Set here and again after every command, because menuSelect only shifts the item relative to
  // its old value.
  state.menuItem = kMenuHelp;
  do {
    menuSelect();
    switch (state.menuItem) {
      case kMenuHelp:
        showHelp();
        break;
      case kMenuMake:
        editParameters();
        break;
      case kMenuRun:
        runTraining();
        break;
      case kMenuResults:
        if (state.trained == 1) {
          showResults();
        } else {
          refuseResults();
        }
        break;
      case kMenuStop:
        // Stop borrows Escape as the loop's end mark. A command that returns with Escape in
        // lastKey ends the loop in the same way.
        state.lastKey = kKeyEscape;
        break;
      default:
        break;
    }
    clearviewport();
    if (state.lastKey != kKeyEscape) drawCommandScreen();
    state.menuItem = kMenuHelp;
  } while (state.lastKey != kKeyEscape);
}

void endProgram() {
  clearviewport();
  closegraph();
  restorecrtmode();
  writeText("Son........................................");
  writeLineEnd();
  // Runs before the exit code is worked out, so a hook that calls setBatchRunFailed still turns
  // the code into 1.
  if (batchMode() && state.trained == 1 && afterBatchRun != nullptr) afterBatchRun();
  // A batch run says by its exit code whether the Run it was started for completed.
  stopProgram(batchMode() && (state.trained != 1 || batchRunFailed) ? 1 : 0);
}

int programEntry() {
  startUp();
  drawCommandScreen();
  commandLoop();
  endProgram();
}
