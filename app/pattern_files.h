// The patterns of a pattern file as the tools around the Run hold them, read and written
// with the Run's own grid reader and writer, and drawn as grids.
#pragma once

#include <array>
#include <vector>

#include "pipeline/grid_files.h"
#include "platform/system/text_file.h"

struct Pattern {
  std::array<std::array<bool, 8>, 8> on{};  // [row][column], both from 0
  bool operator==(const Pattern&) const = default;
};
using PatternList = std::vector<Pattern>;

// What the Run makes of one pattern's text: "1" on, anything else off (the pass clears
// the grid before it reads).
Pattern patternOf(const PatternText& text);
// True when the text holds a "0" or a "1" anywhere.
bool holdsCells(const PatternText& text);
// Every pattern of the file as the Run reads it, to the file's end. A last piece without
// a single "0" or "1" (blank lines, an end-of-file mark) is no pattern.
PatternList readPatternFile(const char* name);
// The patterns in the Run's format (CR LF lines) on `file`, which stays open.
void writePatterns(TextFile& file, const PatternList& patterns);
void writePatternsToStandardOutput(const PatternList& patterns);
// True when `name` can be opened for reading as a plain file.
bool readablePatternFile(const char* name);

// A pattern as a grid through the graphics operations: white cells `cellSide` pixels apart
// within light grey lines, the on cells black, the top left corner at (left, top).
void drawPatternGrid(const Pattern& pattern, int left, int top, int cellSide);
