// Pattern grid files: 8 lines of 8 "0"/"1" cells per pattern, read with the character
// read and the line skip of TextFile, written from `winnerGrid`; the pattern previews.
#pragma once

#include "platform/text_file.h"

void readInputPattern();   // from textFile1
void readHiddenPattern();  // from textFile2
void writeGrid(TextFile& file);
void previewPatternFile();
void prepareTrainingScreen();
void prepareTestScreen();
