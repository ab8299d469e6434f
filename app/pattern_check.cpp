/*
 * Reads a pattern file the way a Run does and collects what may surprise the user, as warnings and
 * notes in a PatternFileReport. checkPatternFile is the centre: it first asks whether the file
 * looks like patterns at all, then reads it again for its line ends and a third time pattern by
 * pattern. Warnings from the first two passes decide what the third still reports, so their order
 * matters. runPatternCheck prints the report with pictures of the patterns and turns warnings into
 * an exit code, while warnAboutPatternFiles sends just the warnings to standard error. Both take
 * the number of patterns from the shared state.
 */
#include "app/pattern_check.h"

#include <cstdio>
#include <iterator>

#include "core/network_state.h"
#include "platform/system/file_rules.h"
#include "platform/system/run_files.h"

namespace {

const char* const kPatternFiles[] = {kTrainingSetFile, kTestSetFile};

// Where char is signed, bytes from 128 up are negative here; they fail the first test and reach
// the last line, whose cast gives their value as 0 to 255. A char of -61 is shown as "the byte
// 195".
std::string shown(char byte) {
  if (byte >= 33 && byte <= 126) return std::string("'") + byte + "'";
  if (byte == ' ') return "a blank";
  if (byte == '\t') return "a tab";
  return "the byte " + std::to_string(static_cast<unsigned char>(byte));
}

std::string patterns(int count) {
  return std::to_string(count) + (count == 1 ? " pattern" : " patterns");
}

std::string where(const char* name, int pattern, int row) {
  return std::string(name) + ", pattern " + std::to_string(pattern) + ", row " + std::to_string(row);
}

// The lines that end in a line feed alone: the reader finds a line end only at a
// carriage return, so the line skip runs on to the next one.
void checkLineEnds(const char* name, PatternFileReport& report) {
  // This needs its own pass over the raw characters, since the pass by patterns follows the Run's
  // line skip and would run over the very line feeds looked for here.
  TextFile file;
  file.reset(name);
  int line = 1, bare = 0, first = 0;
  char before = 0;
  while (!file.atEnd()) {
    const char byte = file.readChar();
    if (byte == '\n') {
      if (before != '\r' && bare++ == 0) first = line;
      ++line;
    }
    before = byte;
  }
  file.close();
  if (bare > 0) {
    report.warnings.push_back(std::string(name) + ": " + std::to_string(bare) +
                              (bare == 1 ? " line ends" : " lines end") +
                              " without CR LF (the first is line " + std::to_string(first) +
                              "); a line end is read only at CR, so each such line runs on "
                              "into the next (--fix-line-ends makes them CR LF)");
  }
}

// The surprises of one pattern's rows: a line end taken as a cell (a short line), a cell
// that is neither "0" nor "1", a line skip that passes over more than the line end.
// True when a row was short.
bool checkRows(const char* name, int pattern, const PatternText& text,
               std::vector<std::string>& warnings) {
  bool anyShort = false;
  for (int row = 0; row < 8; ++row) {
    bool shortLine = false;
    // The loop ends at the first line end found among the cells: the cells after it come from the
    // next line and would give misleading column numbers.
    for (int column = 0; column < 8 && !shortLine; ++column) {
      const char cell = text.cells[row][column];
      if (cell == '\r' || cell == '\n') {
        // column is the number of cells before the line end, so a line end found at index 5 is
        // reported as a short line of 5 cells.
        shortLine = anyShort = true;
        warnings.push_back(where(name, pattern, row + 1) + ": a short line of " +
                           std::to_string(column) +
                           " cells; the row takes its last cells from the next line and uses "
                           "it up, so every later row is read one line late");
      } else if (cell != '0' && cell != '1' && cell != TextFile::kEndOfFileMark) {
        // End-of-file marks do not come here: cells missing at the end are reported once by
        // checkPatternFile as missing rows, not cell by cell.
        warnings.push_back(where(name, pattern, row + 1) + ", column " +
                           std::to_string(column + 1) + ": " + shown(cell) +
                           " is neither 0 nor 1; the cell is read as off");
      }
    }
    const char next = text.skipStart[row];
    // After a short line the character here belongs to a later line and says nothing about this
    // row's length. A line feed counts as a line end too, because checkLineEnds has already warned
    // about it.
    if (!shortLine && next != '\r' && next != '\n' && next != TextFile::kEndOfFileMark) {
      warnings.push_back(where(name, pattern, row + 1) +
                         ": the line is longer than 8 cells; the rest of it is not read");
    }
  }
  return anyShort;
}

// A file mostly of bytes that are neither cells nor line ends (an image, a document) is
// no pattern file: one warning instead of one per byte.
bool mostlyOtherCharacters(const char* name, PatternFileReport& report) {
  TextFile file;
  file.reset(name);
  PatternCharacters characters;
  while (!file.atEnd()) characters.count(file.readChar());
  file.close();
  if (characters.patternFile()) return false;
  // The flag makes printReport leave out the count and the pictures; checkPatternFile returns at
  // once, so patternsInFile stays 0 and this is the report's one warning.
  report.notPatterns = true;
  report.warnings.push_back("not a pattern file: " + std::string(name) + " (" +
                            std::to_string(characters.others) + " of its " +
                            std::to_string(characters.others + characters.cells) +
                            " characters are neither 0 nor 1)");
  return true;
}

// Notes on the patterns read: empty ones, and ones the same as an earlier one.
void notePatterns(const char* name, const PatternList& patterns, std::vector<std::string>& notes) {
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    const std::string which = std::string(name) + ", pattern " + std::to_string(p + 1);
    if (patterns[p] == Pattern{}) {
      notes.push_back(which + " is empty: no cell is on");
      // An empty pattern gets this note alone; without the skip, a second empty one would also be
      // noted as a repeat.
      continue;
    }
    for (std::size_t earlier = 0; earlier < p; ++earlier) {
      if (patterns[earlier] == patterns[p]) {
        notes.push_back(which + " is the same as pattern " + std::to_string(earlier + 1));
        // The search stops at the earliest equal pattern: if 1, 2 and 3 are alike, both 2 and 3
        // are noted as the same as pattern 1.
        break;
      }
    }
  }
}

// The rows a pattern took from beyond the end of the file: 0 for a whole pattern.
int rowsPastTheEnd(const PatternText& text) {
  int rows = 0;
  for (const auto& row : text.cells) {
    // Both the first and the last cell must be the mark, so a row the file ends in the middle of
    // still counts as present.
    if (row[0] == TextFile::kEndOfFileMark && row[7] == TextFile::kEndOfFileMark) ++rows;
  }
  return rows;
}

void printPictures(const PatternList& patterns) {
  constexpr std::size_t kAcross = 8;
  for (std::size_t first = 0; first < patterns.size(); first += kAcross) {
    // The last band may be narrower: ten patterns give the bands 0 to 7 and 8 to 9.
    const std::size_t end = first + kAcross < patterns.size() ? first + kAcross : patterns.size();
    std::string line;
    for (std::size_t p = first; p < end; ++p) {
      std::string number = std::to_string(p + 1);
      // Each picture is 8 cells and 2 blanks wide, so the number is padded to 10 characters to
      // stand above its own picture: "9" gets 9 blanks and "10" gets 8.
      line += number + std::string(10 - number.size(), ' ');
    }
    std::printf("\n%s\n", line.c_str());
    for (int row = 0; row < 8; ++row) {
      line.clear();
      for (std::size_t p = first; p < end; ++p) {
        for (const bool on : patterns[p].on[row]) line += on ? '#' : '.';
        line += "  ";
      }
      std::printf("%s\n", line.c_str());
    }
  }
}

void printReport(const char* name, const PatternFileReport& report, int patternCount) {
  if (!report.notPatterns) {
    std::printf("%s: %s in the file; a Run reads %d (Number of Input patterns)\n", name,
                patterns(report.patternsInFile).c_str(), patternCount > 0 ? patternCount : 0);
    printPictures(report.patterns);
    std::printf("\n");
  }
  // Warnings and notes are printed even when the pictures are left out, as they then hold the
  // reason.
  for (const std::string& warning : report.warnings) std::printf("warning: %s\n", warning.c_str());
  for (const std::string& note : report.notes) std::printf("note: %s\n", note.c_str());
  if (!report.warnings.empty() || !report.notes.empty()) std::printf("\n");
}

}  // namespace

PatternFileReport checkPatternFile(const char* name, int patternCount) {
  PatternFileReport report;
  if (mostlyOtherCharacters(name, report)) return report;
  checkLineEnds(name, report);
  // At this point the list can hold nothing but the line-end warning, so it must be looked at
  // before checkRows adds others.
  bool linesRunOn = !report.warnings.empty();  // bare line feeds or a short line
  TextFile file;
  file.reset(name);
  // Taken before the loop, which leaves any file at its end.
  const bool empty = file.atEnd();
  int lastRowsMissing = 0;
  for (int pattern = 1; !file.atEnd(); ++pattern) {
    PatternText text;
    readPatternText(file, text);
    if (file.atEnd() && !holdsCells(text)) break;  // trailing blank lines or an end-of-file mark
    ++report.patternsInFile;
    // Overwritten for each pattern, so the value left is that of the last one. In a file of 11
    // full lines the second pattern takes 5 rows from beyond the end, and the warning says it has
    // only 3 of its 8 rows.
    lastRowsMissing = file.atEnd() ? rowsPastTheEnd(text) : 0;
    // Patterns beyond the Run's number are counted but neither kept nor checked row by row, so the
    // pictures and notes cover just what the Run reads.
    if (pattern <= patternCount) {
      report.patterns.push_back(patternOf(text));
      if (checkRows(name, pattern, text, report.warnings)) linesRunOn = true;
    }
  }
  file.close();
  // After a short line or lines of a line feed alone, the rows missing at the end are what
  // that warning explains.
  if (lastRowsMissing > 0 && !linesRunOn) {
    report.warnings.push_back(std::string(name) + ": the last pattern (" +
                              std::to_string(report.patternsInFile) + ") has only " +
                              std::to_string(8 - lastRowsMissing) +
                              " of its 8 rows; the Run reads the others as empty");
  }
  notePatterns(name, report.patterns, report.notes);

  const std::string count = std::to_string(patternCount);
  const std::string held = patterns(report.patternsInFile);
  // The cases exclude one another and the order picks the most basic one: a number below 1 comes
  // before an empty file, and an empty file before one with too few patterns.
  if (patternCount < 1) {
    report.warnings.push_back(std::string(name) + ": Number of Input patterns is " + count +
                              "; a Run refuses a number below 1");
  } else if (empty) {
    report.warnings.push_back(std::string(name) + ": the file is empty; every pattern reads as empty");
  } else if (report.patternsInFile < patternCount) {
    // With 3 patterns in the file and a number of 5, the text says that the Run reads the other 2
    // patterns as empty.
    report.warnings.push_back(std::string(name) + ": the file holds " + held +
                              ", fewer than Number of Input patterns (" + count +
                              "); the Run reads the other " +
                              patterns(patternCount - report.patternsInFile) + " as empty");
  } else if (report.patternsInFile > patternCount && patternCount >= 1) {
    // A note and not a warning, so a file with patterns to spare still lets --check end with 0.
    report.notes.push_back(std::string(name) + ": the file holds " + held +
                           "; the Run reads the first " + count +
                           " (Number of Input patterns) and ignores the rest");
  }
  return report;
}

int runPatternCheck(const std::vector<std::string>& files) {
  std::vector<std::string> names(files);
  if (names.empty()) names.assign(std::begin(kPatternFiles), std::end(kPatternFiles));
  int warnings = 0;
  for (const std::string& file : names) {
    // Asked first because checkPatternFile would stop the whole program at a file it cannot open;
    // here the refusal counts as one warning and the remaining files are still checked.
    const std::string refused = notPlainFile(file);
    if (!refused.empty()) {
      std::fprintf(stderr, "%s\n", refused.c_str());
      ++warnings;
      continue;
    }
    const char* name = file.c_str();
    const PatternFileReport report = checkPatternFile(name, state.patternCount);
    printReport(name, report, state.patternCount);
    // Notes are not added, so they change neither the closing line nor the exit code.
    warnings += static_cast<int>(report.warnings.size());
  }
  if (warnings == 0) {
    std::printf("No warnings: a Run reads these patterns as shown.\n");
  } else {
    std::printf("%d warning%s: a Run reads these patterns as shown above, which may not be "
                "what was meant.\n", warnings, warnings == 1 ? "" : "s");
  }
  return warnings == 0 ? 0 : 1;
}

void warnAboutPatternFiles() {
  for (const char* name : kPatternFiles) {
    if (!readablePatternFile(name)) continue;
    // The report is a temporary, but the loop's reference to its warnings member keeps the whole
    // report alive until the loop ends.
    for (const std::string& warning : checkPatternFile(name, state.patternCount).warnings) {
      std::fprintf(stderr, "warning: %s\n", warning.c_str());
    }
  }
}
