// Reading a pattern of a grid file.
#include "platform/system/grid_format.h"

// The readers count characters, not lines: that is why a short line runs on into the next
// one, and why a line end of a line feed alone is no line end.
void readPatternText(TextFile& file, PatternText& text) { readPatternTextFrom(file, text); }

GridCell gridCellOf(char character) {
  if (character == '0') return GridCell::kOff;
  if (character == '1') return GridCell::kOn;
  return GridCell::kOther;
}
