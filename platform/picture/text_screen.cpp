// The 80 x 25 text console as cells; the console and the line editor write into it.
#include "platform/picture/text_screen.h"

#include <cstring>

namespace {

constexpr std::uint8_t kBlankColour = kLightGrey;  // as the text mode starts

void blankRow(TextCell (&row)[kTextColumns]) {
  for (TextCell& cell : row) cell = TextCell{' ', kBlankColour};
}

}  // namespace

void TextScreen::clear() {
  for (auto& row : cells_) blankRow(row);
  column_ = 1;
  row_ = 1;
}

void TextScreen::gotoXY(int column, int row) {
  // A position off the screen is ignored, as the text mode's cursor call does.
  if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
  column_ = column;
  row_ = row;
}

void TextScreen::put(char character) {
  cells_[row_ - 1][column_ - 1] = TextCell{character, colour_};
  // Writing the last column moves the cursor to the start of the next row at once.
  if (++column_ > kTextColumns) lineEnd();
}

void TextScreen::lineEnd() {
  column_ = 1;
  if (row_ == kTextRows) {
    scroll();
  } else {
    ++row_;
  }
}

void TextScreen::backspace() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    // A typed line that wrapped is taken back over the row boundary.
    column_ = kTextColumns;
    --row_;
  } else {
    return;
  }
  cells_[row_ - 1][column_ - 1] = TextCell{' ', kBlankColour};
}

void TextScreen::scroll() {
  std::memmove(cells_[0], cells_[1], sizeof(cells_[0]) * (kTextRows - 1));
  blankRow(cells_[kTextRows - 1]);
}

TextScreen& textScreen() {
  static TextScreen screen;
  return screen;
}
