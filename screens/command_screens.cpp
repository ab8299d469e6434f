/*
 * Draws the fixed screens in BGI style and splits the picture into a status strip at the bottom
 * and a framed work area above it. The title and help screens start with setgraphmode and place
 * their texts in full-screen coordinates. showStatus then writes the strip and calls
 * drawScreenFrame, which leaves the viewport inside the frame, so later drawing is shifted by one
 * pixel and clipped there. The menu screen builds on the title screen and leaves its marker box in
 * the shared state.
 */
#include "screens/command_screens.h"

#include <cstdio>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/system/command_menu.h"
#include "screens/key_wait.h"

namespace {

// Height of "M" in the font in force: the status strip and the frame are measured by it.
int letterHeight() { return textheight("M"); }

// A status text longer than a status line can hold is cut at 255 characters.
constexpr int kStatusTextLimit = 255;

}  // namespace

void setFullViewport() { setviewport(0, 0, state.maxX, state.maxY, 1); }

void drawScreenFrame() {
  const int h = letterHeight();
  // Rectangle coordinates count from the viewport's corner, so the origin returns to (0, 0) first;
  // otherwise a repeated call would draw the frame one pixel off. With h = 8 and maxY = 479 the
  // frame ends at row 465 and the work area at row 464.
  setviewport(0, 0, state.maxX, state.maxY - h - 5, 1);
  setcolor(state.maxColour);
  rectangle(0, 0, state.maxX - 1, state.maxY - h - 6);
  setviewport(1, 1, state.maxX - 2, state.maxY - h - 7, 1);
}

// Text must not be null. On return the work area is in force and text stays centred on its x,
// which affects whatever the caller draws next.
void showStatus(const char* text) {
  char limited[kStatusTextLimit + 1];
  int length = 0;
  while (length < kStatusTextLimit && text[length] != '\0') {
    limited[length] = text[length];
    ++length;
  }
  limited[length] = '\0';

  const int h = letterHeight();
  // The strip lies below the work area, whose clipping would hide it.
  setFullViewport();
  setfillstyle(kEmptyFill, kBlack);
  settextjustify(1, 2);
  setlinestyle(0, 0, 1);
  bar(0, state.maxY - h - 4, state.maxX, state.maxY);
  // Centred as a whole, trailing blanks included: they push the words to the left.
  outtextxy(state.maxX / 2, state.maxY - h - 2, limited);
  drawScreenFrame();
}

void showDate() {
  char line[32];
  std::snprintf(line, sizeof line, "Day   : %u", static_cast<unsigned>(state.today.day));
  outtextxy(500, 410, line);
  std::snprintf(line, sizeof line, "Month : %u", static_cast<unsigned>(state.today.month));
  outtextxy(500, 420, line);
  std::snprintf(line, sizeof line, "Year  : %u", static_cast<unsigned>(state.today.year));
  outtextxy(500, 430, line);
}

void drawTitleScreen() {
  setgraphmode(state.graphMode);

  setcolor(kYellow);
  settextstyle(0, 0, 1);
  outtextxy(202, 60, "Zorvane");

  setcolor(kLightRed);
  outtextxy(232, 80, "written by");

  setcolor(kYellow);
  outtextxy(202, 100, "the Zorvane team, 2026");

  setcolor(kLightGreen);
  outtextxy(150, 135, "Neural pattern workshop");
  outtextxy(160, 155, "The Zorvane project");
  outtextxy(170, 180, "Contact: see the README");

  showDate();

  setcolor(kYellow);
  // The upper ends move right by 7 while the lower ends move left by 5, so the lines cross: the
  // first runs from x = 168 to 344, the last from 371 to 199.
  for (int i = 1; i <= 30; ++i) line(161 + 7 * i, 195, 349 - 5 * i, 325);
}

void drawCommandScreen() {
  drawTitleScreen();

  setfillstyle(kSolidFill, kWhite);
  bar(200, 332, 342, 346);

  setcolor(kLightRed);
  settextstyle(0, 0, 1);
  outtextxy(230, 335, "Commands");

  setcolor(kYellow);
  outtextxy(230, 350, " ... Help  ");
  outtextxy(230, 365, " ... Make  ");
  outtextxy(230, 380, " ... Run   ");
  outtextxy(230, 395, " ... Results");
  outtextxy(230, 410, " ... STOP  ");

  // From here on the coordinates are those of the work area, one pixel right and down
  // of the screen positions: the boxes stand one pixel off the texts drawn above.
  showStatus("Zorvane             ");

  setcolor(kLightGreen);
  state.menuBox = {212, 225, 350, 358};
  setfillstyle(kSolidFill, kWhite);
  MenuBox& box = state.menuBox;
  bar3d(box.left, box.top, box.right, box.bottom, (box.right - box.left) / 4, 1);

  setfillstyle(kEmptyFill, kBlack);
  // The reference moves state.menuBox itself, in steps of 15 that match the spacing of the command
  // texts.
  for (int item = kMenuMake; item <= kMenuStop; ++item) {
    box.top = static_cast<std::int16_t>(box.top + 15);
    box.bottom = static_cast<std::int16_t>(box.bottom + 15);
    bar3d(box.left, box.top, box.right, box.bottom, 2, 1);
  }

  // Back to the first row, Help, after the loop has left the box on the last one.
  state.menuBox = {212, 225, 350, 358};
}

void showHelp() {
  setgraphmode(state.graphMode);
  settextstyle(0, 0, 1);
  setcolor(kYellow);

  struct HelpLine {
    int x, y;
    const char* text;
  };
  static constexpr HelpLine kHelp[] = {
      {50, 45, "HELP: This part of the meny option."},
      {50, 70, "Use up and down arrows to move on command meny"},
      {50, 90, "RUN: Your pattern files (both training and test set)"},
      {50, 105, "will be read by the program and the training"},
      {50, 120, "will be started."},
      {50, 145, "MAKE: You can change your parameters before"},
      {50, 160, "you train the network."},
      {50, 200, "RESULTS: All training and test result will be"},
      {50, 215, "shown respectively"},
      {50, 240, "STOP: This command terminates the program."},
      {50, 290, "ESC button stops your program. You can only"},
      {50, 305, "use this button when the program waits a"},
      {50, 320, "RETURN command."},
      {400, 400, "Good Luck !"},
      {400, 420, "The Zorvane team"},
  };
  // Drawn before showStatus, while x is still the left edge of a line; afterwards each text would
  // be centred on it.
  for (const HelpLine& help : kHelp) outtextxy(help.x, help.y, help.text);

  showStatus("HELP");
  // Escape here ends the program; any other key returns to the caller.
  waitForKey();
}
