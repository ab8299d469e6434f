// Network 1, the competitive layer: 64 units on the sheet with lateral inhibition in a
// window around each firing unit, and learning towards the input.
#pragma once

void runNetwork1();
void accumulateInput();
void testFiring();
void inhibitNeighbours();
void learn();
