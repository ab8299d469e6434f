// The patterns of a pattern file as the tools around the Run hold them, read and written
// with the Run's own grid reader and writer, and drawn as grids.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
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

// The line ends of a file that are not CR LF: a line feed alone, a carriage return alone.
struct LineEnds {
  long long lineFeeds = 0, carriageReturns = 0;
  bool allCrLf() const { return lineFeeds == 0 && carriageReturns == 0; }
};
// The tools' reading for people (the editor, --noisy, --export): every line end, whether
// CR LF, LF or CR, is read as CR LF, then the file is read by the Run's rules. At most
// `most` patterns are kept; `more` tells whether the file holds others after them.
struct PatternsForPeople {
  PatternList patterns;
  LineEnds ends;
  bool more = false;
};
PatternsForPeople readPatternLines(const char* name, std::size_t most = static_cast<std::size_t>(-1));
// The count of patterns a Run finds in the file, read to its end (as readPatternFile).
long long countRunPatterns(const char* name);
// "NAME: LF line ends: read as lines; a Run would read this file as N patterns", or
// nothing for a file of CR LF lines.
std::string lineEndNotice(const char* name, const LineEnds& ends);
// readPatternLines, with the notice on standard error.
PatternsForPeople readPatternsForTool(const char* name, std::size_t most = static_cast<std::size_t>(-1));

// Line ends made CR LF, a piece of a file at a time (`pendingCarriageReturn` carries a
// carriage return at the end of one piece to the next); counts what it changed.
struct CrLfConversion {
  bool pendingCarriageReturn = false;
  LineEnds changed;
  void convert(std::string_view piece, std::string& out);
  void finish(std::string& out);
};

// The patterns in the Run's format (CR LF lines), as the Run's writer writes them.
std::string patternFileText(const PatternList& patterns);
// The patterns to standard output or, given a name, to that file through a temporary
// file; a failure stops the program with the run-time error and the reason, and the
// named file is left as it was.
void writePatternsTo(const std::string& output, const PatternList& patterns);

// The patterns in the Run's format (CR LF lines) on `file`, which stays open.
void writePatterns(TextFile& file, const PatternList& patterns);
void writePatternsToStandardOutput(const PatternList& patterns);
// True when `name` can be opened for reading as a plain file.
bool readablePatternFile(const char* name);
// Why the tools that copy or draw patterns (--noisy, --export, the editor) do not read
// `name`, or "" (for no file at all too: its reader reports it missing): "NAME: not a
// plain file (a folder)", "NAME: not a pattern file (...)" as --check judges it, or, when
// `emptyRefused`, "NAME: the file is empty: it holds no patterns".
std::string refusedPatternSource(const std::string& name, bool emptyRefused);

// A pattern as a grid through the graphics operations: white cells `cellSide` pixels apart
// within light grey lines, the on cells black, the top left corner at (left, top).
void drawPatternGrid(const Pattern& pattern, int left, int top, int cellSide);
