// Trace files (firing reports per pattern) and weight dumps.
#pragma once

#include "platform/system/text_file.h"

void writePatternHeader(TextFile& file);  // "Pattern number: " and `patternNo`
void writeFiringReport(TextFile& report, TextFile& grid);
void writeWeights();  // "anntr1.wei" at stage 1, "anntr2.wei" at stage 2
void readWeights();   // "anntr2.wei" into `weights`
