/*
 * Turns pattern files into Pattern values and back, and decides which files may be read as
 * patterns. There are two ways of reading over the same loop, readPatterns: straight from a
 * TextFile, which gives what a Run would see, or through CrLfReading, which makes lone line feeds
 * and carriage returns count as line ends and counts them. The tools use the second and tell the
 * user on standard error when the two may differ. Writing goes either to standard output through
 * the shared winner grid, or to a file that is replaced as a whole by open, write and commit.
 */
#include "app/pattern_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/system/file_operations.h"
#include "platform/system/file_rules.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

// A cell is on for '1' and nothing else: '0', a stray character, a line end and an end-of-file
// mark all become off.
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

namespace {

// The patterns of `file` to its end, each handed to take(text); take returns false to
// stop. A last piece without a single "0" or "1" is no pattern.
template <typename Source, typename Take>
void readPatterns(Source& file, Take take) {
  while (!file.atEnd()) {
    PatternText text;
    readPatternTextFrom(file, text);
    // Both conditions are needed: a piece without cells in the middle of the file is still handed
    // on as a pattern, so the ones after it keep their numbers.
    if (file.atEnd() && !holdsCells(text)) break;
    if (!take(text)) break;
  }
}

// A file read through the Run's character read, with every line end given as CR LF: a
// line feed alone and a carriage return alone each read as a carriage return and a line
// feed. The line skip is the Run's: past a carriage return and the line feed after it,
// stopping in front of a byte 26 and at the end.
class CrLfReading {
 public:
  explicit CrLfReading(TextFile& file) : file_(file) {}
  // A line feed still owed keeps the source from being at its end, even when the file below has
  // been read through.
  bool atEnd() { return !pendingLineFeed_ && file_.atEnd(); }
  char peekChar() {
    if (pendingLineFeed_) return '\n';
    const char next = file_.peekChar();
    // Must agree with readChar, which turns a line feed alone into a carriage return first, so
    // that a caller who peeks and then reads sees the same character.
    return next == '\n' && !file_.atEnd() ? '\r' : next;
  }
  char readChar() {
    if (pendingLineFeed_) {
      pendingLineFeed_ = false;
      return '\n';
    }
    if (file_.atEnd()) return TextFile::kEndOfFileMark;
    const char byte = file_.readChar();
    // The line feed of a CR LF pair is taken together with its carriage return below, so one met
    // here stands alone. "1\n\r\n\r" is given as "1" and three CR LF, with one line feed and one
    // carriage return counted.
    if (byte == '\n') {
      ++ends_.lineFeeds;
      pendingLineFeed_ = true;
      return '\r';
    }
    if (byte == '\r') {
      if (!file_.atEnd() && file_.peekChar() == '\n') {
        file_.readChar();
      } else {
        ++ends_.carriageReturns;
      }
      pendingLineFeed_ = true;
    }
    return byte;
  }
  void skipLine() {
    while (!atEnd() && peekChar() != TextFile::kEndOfFileMark) {
      if (readChar() == '\r') {
        readChar();  // its line feed, always there
        return;
      }
    }
  }
  // The rest of the file, for its line ends only.
  void countToTheEnd() {
    while (!atEnd()) readChar();
  }
  const LineEnds& ends() const { return ends_; }

 private:
  TextFile& file_;
  // True between handing out a carriage return and its line feed; the next readChar gives the line
  // feed without touching the file.
  bool pendingLineFeed_ = false;
  LineEnds ends_;
};

std::string patternsText(long long count) {
  return std::to_string(count) + (count == 1 ? " pattern" : " patterns");
}

}  // namespace

PatternList readPatternFile(const char* name) {
  PatternList patterns;
  TextFile file;
  file.reset(name);
  readPatterns(file, [&](const PatternText& text) {
    patterns.push_back(patternOf(text));
    return true;
  });
  file.close();
  return patterns;
}

// The same reading as readPatternFile, but without keeping the patterns, so the memory used does
// not grow with the file.
long long countRunPatterns(const char* name) {
  long long count = 0;
  TextFile file;
  file.reset(name);
  readPatterns(file, [&](const PatternText&) {
    ++count;
    return true;
  });
  file.close();
  return count;
}

PatternsForPeople readPatternLines(const char* name, std::size_t most) {
  PatternsForPeople read;
  TextFile file;
  file.reset(name);
  CrLfReading lines(file);
  readPatterns(lines, [&](const PatternText& text) {
    // Tested when a further pattern arrives, so more is set only if one really exists: with most
    // at 2, a file of exactly 2 patterns leaves it false.
    if (read.patterns.size() == most) {
      read.more = true;
      return false;
    }
    read.patterns.push_back(patternOf(text));
    return true;
  });
  // The loop may have stopped early at the limit, yet the line ends reported are those of the
  // whole file.
  lines.countToTheEnd();
  read.ends = lines.ends();
  file.close();
  return read;
}

std::string lineEndNotice(const char* name, const LineEnds& ends) {
  if (ends.allCrLf()) return "";
  const char* kind = ends.carriageReturns == 0 ? "LF" : ends.lineFeeds == 0 ? "CR" : "LF and CR";
  // countRunPatterns opens the file again and reads it without the line-end translation, which
  // gives the Run's own count.
  return std::string(name) + ": " + kind + " line ends: read as lines; a Run would read this file as " +
         patternsText(countRunPatterns(name));
}

PatternsForPeople readPatternsForTool(const char* name, std::size_t most) {
  PatternsForPeople read = readPatternLines(name, most);
  const std::string notice = lineEndNotice(name, read.ends);
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  return read;
}

// A carriage return is held back until the next byte shows whether a line feed follows, even
// across pieces. "01\r" and then "\n10" give "01\r\n10" with nothing counted as changed; "01\r"
// and then "10" give the same text with one carriage return counted.
void CrLfConversion::convert(std::string_view piece, std::string& out) {
  for (const char byte : piece) {
    if (pendingCarriageReturn) {
      pendingCarriageReturn = false;
      out += "\r\n";
      if (byte == '\n') continue;
      ++changed.carriageReturns;
    }
    if (byte == '\r') {
      pendingCarriageReturn = true;
    } else if (byte == '\n') {
      ++changed.lineFeeds;
      out += "\r\n";
    } else {
      out += byte;
    }
  }
}

// Must be called after the last piece, or a carriage return at the very end would be missing from
// the output. A second call adds nothing.
void CrLfConversion::finish(std::string& out) {
  if (!pendingCarriageReturn) return;
  pendingCarriageReturn = false;
  ++changed.carriageReturns;
  out += "\r\n";
}

std::string patternFileText(const PatternList& patterns) {
  std::string text;
  // 80 is the exact size of one pattern: 8 rows of 8 cells and a 2-character line end.
  text.reserve(patterns.size() * 80);
  for (const Pattern& pattern : patterns) {
    for (const auto& row : pattern.on) {
      for (const bool on : row) text += on ? '1' : '0';
      text += "\r\n";
    }
  }
  return text;
}

void writePatternsTo(const std::string& output, const PatternList& patterns) {
  if (output.empty()) {
    writePatternsToStandardOutput(patterns);
    return;
  }
  ReplacedFile file;
  std::string reason;
  // The steps stop at the first failure, and reason then holds what that step said.
  if (!file.open(output, reason) || !file.write(patternFileText(patterns), reason) ||
      !file.commit(reason)) {
    ioErrorStop(fileErrorNumber(file.lastError(), kDiskWriteError),
                "writing " + output + " (" + reason + "; the file is left as it was)");
  }
}

void writePatterns(TextFile& file, const PatternList& patterns) {
  for (const Pattern& pattern : patterns) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The pattern is handed over in the shared grid, whose cells are used from index 1, so
        // cell (0, 0) goes to [1][1]. What the grid held before is lost, and the last pattern
        // stays in it.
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
  // Without waiting: a named pipe would hold the open until someone writes to it.
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  // Opening also succeeds for a folder or a device, so the type is asked of the open descriptor.
  const bool plain = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  return plain;
}

std::string refusedPatternSource(const std::string& name, bool emptyRefused) {
  std::string reason;
  const int fd = openPlainFile(name, reason);
  // A file that does not exist is not refused here; the caller decides what that means. The
  // comparison depends on the exact wording openPlainFile gives.
  if (fd < 0) return reason == "no such file" ? "" : name + ": " + reason;
  PatternCharacters characters;
  const bool read = countPatternCharacters(fd, characters);
  // Kept before the close, which may change errno.
  const int readError = errno;
  ::close(fd);
  if (!read) return name + ": it cannot be read (" + fileProblem(readError) + ")";
  if (!characters.patternFile()) return name + ": " + characters.refusal();
  if (emptyRefused && characters.cells == 0) {
    return name + (characters.bytes == 0 ? ": the file is empty" : ": no cell in the file") +
           ": it holds no patterns";
  }
  return "";
}

void drawPatternGrid(const Pattern& pattern, int left, int top, int cellSide) {
  const int side = 8 * cellSide;
  setfillstyle(kSolidFill, kWhite);
  bar(left, top, left + side, top + side);
  setcolor(kLightGrey);
  // Nine lines each way, the last on the far edge, enclose 8 cells.
  for (int i = 0; i <= 8; ++i) {
    line(left + i * cellSide, top, left + i * cellSide, top + side);
    line(left, top + i * cellSide, left + side, top + i * cellSide);
  }
  setfillstyle(kSolidFill, kBlack);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (!pattern.on[row][column]) continue;
      // The bar stays inside the grid lines: with left 16 and cellSide 16, column 2 lies between
      // the lines at 48 and 64 and is filled from 49 to 63.
      const int cellLeft = left + column * cellSide + 1, cellTop = top + row * cellSide + 1;
      bar(cellLeft, cellTop, cellLeft + cellSide - 2, cellTop + cellSide - 2);
    }
  }
}
