// The program's entry and outermost control: start-up, the command loop with its menu,
// and the two conventions of every screen, the key wait and the graphics check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The whole program after the command line has been handled.
int programEntry();
void startUp();
void commandLoop();
void menuSelect();
void waitForKey();
void checkGraphics(std::int16_t result);
// The bell: character 7 and a line end written to the console.
void ringBell();
// Escape at a key wait: closegraph, "All done.", exit code 1.
[[noreturn]] void endAtKeyWait();

// The --set NAME=VALUE pairs of the command line (already checked), applied by startUp
// right after the defaults.
void setStartUpSettings(const std::vector<std::pair<std::string, std::string>>& settings);
// The /H rule: the first program argument starts with "/" and then "H" or "h".
bool highResolutionArgument();
// Adjusts `graphDriver` and `graphMode`, as detected, to the driver and mode used.
void chooseGraphicsMode(bool highResolution);
// The end after STOP: the text screen back, "Son" and 40 full stops, exit code 0 (in a
// batch run 1 unless the Run completed).
[[noreturn]] void endProgram();
