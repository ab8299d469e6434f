// The live parts of the training screen: the bar diagrams on the three plates (which
// also mark winners in the panels) and the firing meters of the two networks.
#pragma once

void drawInputBars();
void drawHiddenBars();
void drawFlatOutputBars();
void drawOutputBars();
void drawNetwork1Meter();
void drawNetwork2Meter();
// Routes the networks' display calls to the operations above.
void installNetworkDisplay();
