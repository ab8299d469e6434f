// The Run's grid files: the readers that load a pattern into `patternGrid` and mark it on
// the training screen, the writer of `winnerGrid`, and the pattern previews. The format
// they read is grid_format.h's.
#pragma once

#include "platform/system/grid_format.h"
#include "platform/system/text_file.h"

void readInputPattern();   // from textFile1
void readHiddenPattern();  // from textFile2
void writeGrid(TextFile& file);
void previewPatternFile();
void prepareTrainingScreen();
void prepareTestScreen();
