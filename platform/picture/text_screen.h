// TextScreen: the 80 x 25 text console as cells of characters and colours, with a cursor
// that scrolls the screen at the last row. Pure code; the console draws into it.
#pragma once

#include <cstdint>

#include "platform/picture/palette.h"

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

struct TextCell {
  char character;
  std::uint8_t colour;  // foreground 0..15 on black
};

class TextScreen {
 public:
  TextScreen() { clear(); }
  void clear();  // blanks in light grey, cursor to column 1, row 1
  void gotoXY(int column, int row);
  void setColour(int colour) { colour_ = static_cast<std::uint8_t>(colour & 15); }
  void put(char character);  // at the cursor, which moves on (wrapping, scrolling)
  void lineEnd();            // column 1 of the next row, scrolling at the last
  void backspace();          // cursor one left, that cell blanked
  int column() const { return column_; }
  int row() const { return row_; }
  const TextCell& cell(int column, int row) const { return cells_[row - 1][column - 1]; }

 private:
  void scroll();
  TextCell cells_[kTextRows][kTextColumns];
  int column_ = 1, row_ = 1;
  std::uint8_t colour_ = kLightGrey;
};

TextScreen& textScreen();
