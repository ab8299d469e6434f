#include "screens/training_screen.h"

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"

namespace {


// One slanted plate: 70 bars, each one pixel lower and one further left than the last.
void plateBar(int top, int i) { bar(190 - i, top + i, 380 - i, top + 5 + i); }

// The grey edges of a plate along its front and right side, with its edge line at y.
void plateEdges(int y) {
  line(120, y, 308, y);
  line(309, y, 378, y - 69);
  line(309, y, 309, y + 4);
}

// The light red memory box with its three words; the top left corner at (400, top).
void drawMemoryBox(int top, const char* firstWord) {
  setcolor(kYellow);
  setfillstyle(kSolidFill, kLightRed);
  bar3d(400, top, 460, top + 40, 5, 1);
  setcolor(kWhite);
  outtextxy(430, top + 5, firstWord);
  outtextxy(430, top + 15, "Term");
  outtextxy(430, top + 25, "Memory");
}

// A white firing box with its three lines, the top left corner at (2, top).
void drawFiringBox(int top, const char* networkName) {
  setfillstyle(kSolidFill, kWhite);
  bar(2, top, 108, top + 114);
  setcolor(kBlack);
  outtextxy(55, top + 4, "Firing");
  outtextxy(55, top + 13, "Activities");
  outtextxy(55, top + 25, networkName);
}

}  // namespace

void outlinePanelCell(int panelY, int r, int c) {
  rectangle(550 + 8 * c, panelY + 8 * r, 558 + 8 * c, panelY + 8 + 8 * r);
}

void fillPanelCell(int panelY, int r, int c) {
  bar(550 + 8 * c, panelY + 8 * r, 558 + 8 * c, panelY + 8 + 8 * r);
}

void drawTrainingScreen() {
  // The labels drawn here by drawGridPanels are covered again by the tiles and the
  // mixbox panels below; the next drawGridPanels of a pattern brings them back.
  drawGridPanels();
  drawMixboxPanels();

  setfillstyle(kSolidFill, kYellow);
  bar(1, 1, 73, 22);
  bar(500, 2, 634, 22);
  bar(1, 440, 73, 462);

  setcolor(kLightBlue);
  setlinestyle(0, 4, 3);
  line(0, 25, 638, 25);
  line(1, 438, 498, 438);
  line(500, 0, 500, 498);

  setfillstyle(kSolidFill, kWhite);
  bar(75, 1, 498, 23);
  bar(75, 440, 498, 473);

  setfillstyle(kSolidFill, kBlack);
  setcolor(kLightRed);
  settextstyle(0, 0, 1);
  outtextxy(550, 7, "Graphics");
}

void drawGridPanels() {
  setfillstyle(kSolidFill, kWhite);
  bar(503, 28, 633, 110);
  bar(503, 115, 633, 200);
  bar(503, 203, 633, 283);

  setcolor(kBlack);
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) {
      outlinePanelCell(kInputPanelY, r, c);
      outlinePanelCell(kHiddenPanelY, r, c);
      outlinePanelCell(kOutputPanelY, r, c);
    }
  }

  drawGridLabels();
}

void drawGridLabels() {
  // No colour of its own: the black that drawGridPanels leaves.
  struct Label {
    int x, y;
    const char* text;
  };
  static constexpr Label kLabels[] = {
      {40, 4, "Input"},     {40, 13, "Patterns"}, {35, 445, "Test"},    {30, 453, "Patterns"},
      {530, 50, "INPUT"},   {530, 65, "UNITS"},   {530, 145, "HIDDEN"}, {530, 160, "LAYER"},
      {530, 230, "OUTPUT"}, {530, 245, "LAYER"},  {530, 310, "MIXBOX"}, {530, 320, "for"},
      {530, 330, "HIDDEN"}, {530, 340, "LAYER"},  {530, 390, "MIXBOX"}, {530, 400, "for"},
      {530, 410, "OUTPUT"}, {530, 420, "LAYER"},
  };
  for (const Label& label : kLabels) outtextxy(label.x, label.y, label.text);
}

void drawMixboxPanels() {
  setfillstyle(kSolidFill, kWhite);
  setcolor(kBlack);
  bar(503, 368, 633, 477);
  bar(503, 287, 633, 365);
  for (int r = 1; r <= state.gridRows; ++r) {
    for (int c = 1; c <= state.gridCols; ++c) {
      outlinePanelCell(kHiddenMixboxY, r, c);
      outlinePanelCell(kOutputMixboxY, r, c);
    }
  }
}

void drawLayerDiagram() {
  setcolor(kYellow);
  clearNetworkArea();
  setcolor(kYellow);

  outtextxy(400, 125, "OUTPUT LAYER");
  outtextxy(400, 245, "HIDDEN LAYER");
  outtextxy(400, 365, "INPUT UNITS");

  setfillstyle(kSolidFill, kWhite);
  for (int i = 1; i <= 70; ++i) {
    plateBar(70, i);
    plateBar(200, i);
    plateBar(320, i);
  }

  setcolor(kLightGrey);
  plateEdges(141);
  plateEdges(271);
  plateEdges(391);

  setcolor(kYellow);
  for (int i = 1; i <= 30; ++i) {
    line(125 + 6 * i, 277, 375 - 6 * i, 320);
    line(125 + 6 * i, 147, 375 - 6 * i, 200);
  }
}

void clearNetworkArea() {
  setfillstyle(kEmptyFill, kBlack);
  bar(0, 50, 488, 400);
}

void drawNetwork1Box() { drawFiringBox(250, "Network 1."); }

void drawNetwork2Box() { drawFiringBox(50, "Network 2."); }

void drawLongTermMemoryBox() { drawMemoryBox(60, "Long"); }

void drawShortTermMemoryBox() { drawMemoryBox(170, "Short"); }
