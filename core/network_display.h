// The live display that the networks call while they work: the firing meters and the
// hidden and output bars. The screens install the drawing operations at start; until
// then (unit tests, benchmarks without display) the calls draw nothing.
#pragma once

struct NetworkDisplay {
  void (*network1Meter)();  // after testFiring, every unit of every cycle
  void (*hiddenBars)();     // at the end of every cycle of Network 1
  void (*network2Meter)();  // after trackMaximum, every unit
  void (*outputBars)();     // at the end of every step of Network 2
};

extern NetworkDisplay networkDisplay;

// Draws nothing: the display of a network run without a screen.
NetworkDisplay noNetworkDisplay();
