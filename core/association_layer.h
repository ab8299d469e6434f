// Network 2, the association layer: one winner-take-all step per pattern, learning in
// training, recall without learning in the test pass.
#pragma once

void trackMaximum();
void trainNetwork2();
void recallNetwork2();
