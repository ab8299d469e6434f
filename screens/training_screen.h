// The fixed parts of the training screen: frame, grid and mixbox panels, the layer
// diagram, the firing boxes and the memory boxes.
#pragma once

// Top offsets of the five 8 x 8 cell panels; cell (r, c) of the panel at Y is the 9 x 9
// square (550 + 8c, Y + 8r)-(558 + 8c, Y + 8 + 8r), so neighbouring cells share a border.
constexpr int kInputPanelY = 26;
constexpr int kHiddenPanelY = 115;
constexpr int kOutputPanelY = 205;
constexpr int kHiddenMixboxY = 290;
constexpr int kOutputMixboxY = 368;

// An empty panel cell: its outline in the colour in force.
void outlinePanelCell(int panelY, int r, int c);
// A marked panel cell: a bar in the fill in force over the whole square, border included.
void fillPanelCell(int panelY, int r, int c);

void drawTrainingScreen();
void drawGridPanels();
void drawGridLabels();
void drawMixboxPanels();
void drawLayerDiagram();
void clearNetworkArea();
void drawNetwork1Box();
void drawNetwork2Box();
void drawLongTermMemoryBox();
void drawShortTermMemoryBox();
