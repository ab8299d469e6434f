// Pattern grid files: 8 lines of 8 "0"/"1" cells per pattern, read with the character
// read and the line skip of TextFile, written from `winnerGrid`; the pattern previews.
#pragma once

#include "platform/system/text_file.h"

// One pattern as the readers take it from a grid file: the character each cell took, in
// file order, and the byte each row's line skip started on (a carriage return for a
// line of exactly 8 cells). Only "0" and "1" set a cell; anything else leaves it as the
// pass cleared it.
struct PatternText {
  char cells[8][8];
  char skipStart[8];
};
void readPatternText(TextFile& file, PatternText& text);
// The same reading from any source with the character read, the peek and the line skip
// of TextFile (the tools read files whose line ends they first made CR LF).
template <typename Source>
void readPatternTextFrom(Source& file, PatternText& text) {
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      text.cells[row][column] = file.readChar();
    }
    text.skipStart[row] = file.peekChar();
    file.skipLine();
  }
}

void readInputPattern();   // from textFile1
void readHiddenPattern();  // from textFile2
void writeGrid(TextFile& file);
void previewPatternFile();
void prepareTrainingScreen();
void prepareTestScreen();
