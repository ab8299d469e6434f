#include "app/pattern_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/network_state.h"
#include "platform/picture/graphics.h"

Pattern patternOf(const PatternText& text) {
  Pattern pattern;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) pattern.on[row][column] = text.cells[row][column] == '1';
  }
  return pattern;
}

bool holdsCells(const PatternText& text) {
  for (const auto& row : text.cells) {
    for (const char cell : row) {
      if (cell == '0' || cell == '1') return true;
    }
  }
  return false;
}

PatternList readPatternFile(const char* name) {
  PatternList patterns;
  TextFile file;
  file.reset(name);
  while (!file.atEnd()) {
    PatternText text;
    readPatternText(file, text);
    if (file.atEnd() && !holdsCells(text)) break;
    patterns.push_back(patternOf(text));
  }
  file.close();
  return patterns;
}

void writePatterns(TextFile& file, const PatternList& patterns) {
  for (const Pattern& pattern : patterns) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        state.winnerGrid[row + 1][column + 1] = pattern.on[row][column] ? 1 : 0;
      }
    }
    writeGrid(file);
  }
}

void writePatternsToStandardOutput(const PatternList& patterns) {
  TextFile out;
  out.rewriteStandardOutput();
  writePatterns(out, patterns);
  out.close();
}

bool readablePatternFile(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  const bool plain = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  return plain;
}

void drawPatternGrid(const Pattern& pattern, int left, int top, int cellSide) {
  constexpr int kBlack = 0, kLightGrey = 7, kWhite = 15;
  const int side = 8 * cellSide;
  setfillstyle(1, kWhite);
  bar(left, top, left + side, top + side);
  setcolor(kLightGrey);
  for (int i = 0; i <= 8; ++i) {
    line(left + i * cellSide, top, left + i * cellSide, top + side);
    line(left, top + i * cellSide, left + side, top + i * cellSide);
  }
  setfillstyle(1, kBlack);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (!pattern.on[row][column]) continue;
      const int cellLeft = left + column * cellSide + 1, cellTop = top + row * cellSide + 1;
      bar(cellLeft, cellTop, cellLeft + cellSide - 2, cellTop + cellSide - 2);
    }
  }
}
