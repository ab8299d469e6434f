// The fixed parts of the training screen: frame, grid and mixbox panels, the layer
// diagram, the firing boxes and the memory boxes.
#pragma once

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
