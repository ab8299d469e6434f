// The grid-file format: a pattern is 8 lines of 8 "0"/"1" cells, read with the character
// read and the line skip of TextFile. The Run's readers, the results viewer and the
// pattern tools all read a pattern this way.
#pragma once

#include "platform/system/text_file.h"

constexpr int kGridSide = 8;

// One pattern as the readers take it from a grid file: the character each cell took, in
// file order, and the byte each row's line skip started on (a carriage return for a
// line of exactly 8 cells).
struct PatternText {
  char cells[kGridSide][kGridSide];
  char skipStart[kGridSide];
};
void readPatternText(TextFile& file, PatternText& text);
// The same reading from any source with the character read, the peek and the line skip
// of TextFile (the tools read files whose line ends they first made CR LF).
template <typename Source>
void readPatternTextFrom(Source& file, PatternText& text) {
  for (int row = 0; row < kGridSide; ++row) {
    for (int column = 0; column < kGridSide; ++column) {
      text.cells[row][column] = file.readChar();
    }
    text.skipStart[row] = file.peekChar();
    file.skipLine();
  }
}

// The rule of every cell: "0" and "1" set it; anything else (a blank, a line end taken as
// a cell, the end-of-file mark) leaves it as it was.
enum class GridCell { kOff, kOn, kOther };
GridCell gridCellOf(char character);
