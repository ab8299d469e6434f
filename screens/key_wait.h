// The conventions every screen keeps: the key wait, the bell and the graphics check.
// Used by the screens, the Run and the command loop above them.
#pragma once

#include <cstdint>

void waitForKey();
void checkGraphics(std::int16_t result);
// The bell: character 7 and a line end written to the console.
void ringBell();
// Escape at a key wait: closegraph, "All done.", exit code 1.
[[noreturn]] void endAtKeyWait();
