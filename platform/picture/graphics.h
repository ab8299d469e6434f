// The graphics operations by their library names, drawing into the program's one
// Surface, plus the mode switches between graphics and text screen.
#pragma once

#include "platform/picture/surface.h"

// Driver and mode numbers and the result codes the program uses.
enum GraphicsDriver : int { DETECT = 0, CGA = 1, MCGA = 2, EGA = 3, EGA64 = 4, EGAMONO = 5,
                            IBM8514 = 6, HERCMONO = 7, ATT400 = 8, VGA = 9, PC3270 = 10 };
constexpr int VGAHI = 2;
constexpr int grOk = 0;
constexpr int grNotDetected = -2;
// The two fill patterns the program uses: empty paints colour 0 whatever the colour.
constexpr int kEmptyFill = 0;
constexpr int kSolidFill = 1;

Surface& screenSurface();
// True while the graphics mode is shown, false while the text screen is.
bool inGraphicsMode();
// True between initgraph and closegraph.
bool graphicsOpen();

void detectgraph(int& driver, int& mode);
void initgraph(int& driver, int& mode, const char* driverPath);
int graphresult();  // the last result, reset to 0 by reading it
const char* grapherrormsg(int code);
void setgraphmode(int mode);
int getgraphmode();
void restorecrtmode();
void closegraph();
int getmaxx();
int getmaxy();
int getmaxcolor();

void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport();
void setcolor(int colour);
void setfillstyle(int pattern, int colour);
void setlinestyle(int style, unsigned pattern, int thickness);
void settextstyle(int font, int direction, int size);
void settextjustify(int horizontal, int vertical);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topFlag);
void putpixel(int x, int y, int colour);
void putpixelColumn(int x, int top, int bottom, int colour);  // ours: a column of putpixel
void outtextxy(int x, int y, const char* text);
int textheight(const char* text);

// A failure to open the window is reported through graphresult as grNotDetected with
// this text as the message's detail (set by the backend).
void setGraphicsFailureDetail(const char* detail);
const char* graphicsFailureDetail();
