// Network 1, the competitive layer: 64 units on the sheet with lateral inhibition in a
// window around each firing unit, and learning towards the input.
#pragma once

void runNetwork1();
void accumulateInput();
// accumulateInput for units first .. last at once, their sums carried side by side, each
// rounded to Real after every term in the same order, so each unit's activation comes out
// the same. Returns false and changes nothing when a sum would leave the Real's range (or
// the build has no such path): the caller then takes the units one by one, so that a range
// error arises at the unit and the term where it belongs.
bool accumulateInputs(int first, int last);
void testFiring();
void inhibitNeighbours();
void learn();
