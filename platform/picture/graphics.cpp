// The graphics operations on the program's one surface, and the library's bookkeeping:
// whether it is open, which screen is shown, the mode and the last result code.
#include "platform/picture/graphics.h"

#include <cstdio>
#include <cstring>

#include "platform/picture/text_screen.h"

namespace {

constexpr int grInvalidMode = -10;

struct GraphicsState {
  bool open = false;
  bool shown = false;  // the surface is on the display, not the text screen
  int mode = VGAHI;
  int result = grOk;
  bool failed = false;  // the display could not be opened
  char failureDetail[256] = {};
};

GraphicsState& state() {
  static GraphicsState graphics;
  return graphics;
}

}  // namespace

Surface& screenSurface() {
  static Surface surface;
  return surface;
}

bool inGraphicsMode() { return state().shown; }
bool graphicsOpen() { return state().open; }

void setGraphicsFailureDetail(const char* detail) {
  GraphicsState& g = state();
  g.failed = detail != nullptr;
  // Copied: the backend's text may not outlive the call.
  std::snprintf(g.failureDetail, sizeof g.failureDetail, "%s", detail != nullptr ? detail : "");
}

const char* graphicsFailureDetail() { return state().failed ? state().failureDetail : nullptr; }

// Every display we open is a 640 x 480, 16-colour surface, so detection finds VGA in its
// high mode, unless the window could not be opened.
void detectgraph(int& driver, int& mode) {
  GraphicsState& g = state();
  if (g.failed) {
    driver = grNotDetected;
    mode = 0;
    g.result = grNotDetected;
    return;
  }
  driver = VGA;
  mode = VGAHI;
  g.result = grOk;
}

// The driver path is not used: there are no driver files. On failure the driver variable
// receives the result code, as the library does.
void initgraph(int& driver, int& mode, const char* /*driverPath*/) {
  GraphicsState& g = state();
  if (g.failed) {
    driver = grNotDetected;
    g.result = grNotDetected;
    return;
  }
  if (driver == DETECT) detectgraph(driver, mode);
  if (driver != VGA || mode != VGAHI) {
    driver = grInvalidMode;
    g.result = grInvalidMode;
    return;
  }
  g.open = true;
  g.shown = true;
  g.mode = mode;
  g.result = grOk;
  screenSurface().reset();
}

int graphresult() {
  GraphicsState& g = state();
  const int result = g.result;
  g.result = grOk;
  return result;
}

const char* grapherrormsg(int code) {
  static char text[sizeof GraphicsState::failureDetail + 64];
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "Graphics not initialized (use initgraph)";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return "Device driver file not found";
    case -4:
      return "Invalid device driver file";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return "Font file not found";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return "Invalid font file";
    case -14:
      return "Invalid font number";
    case -15:
      return "Invalid device number";
    case -18:
      return "Invalid version number";
    default:
      std::snprintf(text, sizeof text, "Graphics error (%d)", code);
      return text;
  }
}

// Also opens the library when initgraph has not run, so that a screen can be drawn
// without the start-up (as the screens' own tests do); the program always opens first.
void setgraphmode(int mode) {
  GraphicsState& g = state();
  g.open = true;
  g.shown = true;
  g.mode = mode;
  screenSurface().reset();
}

int getgraphmode() { return state().mode; }

// The graphics mode stays open; only the text screen is shown again.
// Leaving the graphics mode brings the text mode back afresh: an empty text screen with
// the cursor at the top left. Already in text mode, nothing changes.
static void showTextMode() {
  if (state().shown) textScreen().clear();
  state().shown = false;
}

void restorecrtmode() { showTextMode(); }

void closegraph() {
  showTextMode();
  state().open = false;
}

int getmaxx() { return kScreenWidth - 1; }
int getmaxy() { return kScreenHeight - 1; }
int getmaxcolor() { return 15; }

void setviewport(int left, int top, int right, int bottom, int clip) {
  screenSurface().setviewport(left, top, right, bottom, clip);
}
void clearviewport() { screenSurface().clearviewport(); }
void setcolor(int colour) { screenSurface().setcolor(colour); }
void setfillstyle(int pattern, int colour) { screenSurface().setfillstyle(pattern, colour); }
void setlinestyle(int style, unsigned pattern, int thickness) {
  screenSurface().setlinestyle(style, pattern, thickness);
}
void settextstyle(int font, int direction, int size) {
  screenSurface().settextstyle(font, direction, size);
}
void settextjustify(int horizontal, int vertical) {
  screenSurface().settextjustify(horizontal, vertical);
}
void line(int x1, int y1, int x2, int y2) { screenSurface().line(x1, y1, x2, y2); }
void rectangle(int left, int top, int right, int bottom) {
  screenSurface().rectangle(left, top, right, bottom);
}
void bar(int left, int top, int right, int bottom) {
  screenSurface().bar(left, top, right, bottom);
}
void bar3d(int left, int top, int right, int bottom, int depth, int topFlag) {
  screenSurface().bar3d(left, top, right, bottom, depth, topFlag);
}
void putpixel(int x, int y, int colour) { screenSurface().putpixel(x, y, colour); }
void putpixelColumn(int x, int top, int bottom, int colour) {
  screenSurface().putpixelColumn(x, top, bottom, colour);
}
void outtextxy(int x, int y, const char* text) { screenSurface().outtextxy(x, y, text); }
int textheight(const char* text) { return screenSurface().textheight(text); }
