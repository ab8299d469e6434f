// The check of the Run's two pattern files: the patterns as a Run will read them and every
// place where the reading rules do what a user may not expect.
#pragma once

#include <string>
#include <vector>

#include "app/pattern_files.h"

struct PatternFileReport {
  PatternList patterns;  // as read, at most "Number of Input patterns" of them
  int patternsInFile = 0;
  std::vector<std::string> warnings;  // the Run reads something other than was meant
  std::vector<std::string> notes;     // the Run reads what was meant, but not all of it
  bool notPatterns = false;           // mostly other characters: one warning says so
};

// Reads `name` with the Run's reader for `patternCount` patterns (a missing file stops the
// program with its run-time error, as a Run would).
PatternFileReport checkPatternFile(const char* name, int patternCount);
// --check [FILE...]: the named files (by default the Run's two), each reported on
// standard output; the exit code, 1 after a warning.
int runPatternCheck(const std::vector<std::string>& files);
// --batch: the warnings of both files on standard error; a file that cannot be read is
// left for the Run to report.
void warnAboutPatternFiles();
