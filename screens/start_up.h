// The program's entry and outermost control: start-up, the command loop with its menu,
// and the two conventions of every screen, the key wait and the graphics check.
#pragma once

#include <cstdint>

// The whole program after the command line has been handled.
int programEntry();
void startUp();
void commandLoop();
void menuSelect();
void waitForKey();
void checkGraphics(std::int16_t result);
// Escape at a key wait: closegraph, "All done.", exit code 1.
[[noreturn]] void endAtKeyWait();
