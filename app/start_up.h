// The program's entry and outermost control: start-up and the command loop with its
// menu. The top layer: it drives the Run and the screens.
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

// Each --set NAME=VALUE pair checked as Make would take it; false with
// "--set NAME=VALUE: why" for the first it refuses.
bool checkStartUpSettings(const std::vector<std::pair<std::string, std::string>>& settings,
                          std::string& error);
// The --set NAME=VALUE pairs of the command line (already checked), applied by startUp
// right after the defaults.
void setStartUpSettings(const std::vector<std::pair<std::string, std::string>>& settings);
// The defaults, then the --set pairs: the parameters a Run would start with.
void setStartUpParameters();
// The /H rule: the first program argument starts with "/" and then "H" or "h".
bool highResolutionArgument();
// Adjusts `graphDriver` and `graphMode`, as detected, to the driver and mode used.
void chooseGraphicsMode(bool highResolution);
// The end after STOP: the text screen back, "Son" and 40 full stops, exit code 0 (in a
// batch run 1 unless the Run completed).
[[noreturn]] void endProgram();
// --batch with --summary or --report: told after STOP's last words when the Run
// completed; setBatchRunFailed makes the exit code 1.
void setAfterBatchRun(void (*afterRun)());
void setBatchRunFailed();
