// What the network learned, read back from the files a Run leaves: the class of every
// training pattern (the output unit that won it, or none) with its count of hidden units,
// and for every test pattern whether it landed in its training pattern's class. Used by
// --summary, --batch --summary, the report and the sweep.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct PatternOutcome {
  int outputUnit = 0;   // the class: 1..64, 0 for none
  int hiddenUnits = 0;  // cells on in the hidden representation
};

// Test pattern i belongs to training pattern i (a Run reads the same number of patterns
// from both files); a test pattern beyond the training patterns, and a pattern without a
// class, is in no training pattern's class.
struct RunSummary {
  std::vector<PatternOutcome> training;  // annhid1.dat and annout1.dat
  std::vector<PatternOutcome> test;      // annhid2.dat and annout2.dat
  int classes = 0;      // distinct output units among the training patterns
  int testInClass = 0;  // test patterns whose class is their training pattern's
  bool inClass(std::size_t test) const;
};

// The four result files of the Run in `folder` ("" for the current one). False, with the
// name of the file that is missing, when one cannot be read.
bool summariseRun(const std::string& folder, RunSummary& summary, std::string& missing);
// "6 classes for 8 patterns; 8 of 8 test patterns in their training pattern's class".
std::string summaryTotals(const RunSummary& summary);
// The two tables and the totals.
void printRunSummary(const RunSummary& summary, std::FILE* out);
// --summary: the current folder's Run on standard output; exit code 1, with the reason,
// when its files are missing or standard output cannot be written.
int runSummaryTool(const char* programName);
