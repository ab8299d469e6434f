// The sweep's grid of settings: the values of each FROM:TO:STEP, every combination of
// them, each combination's Run (the words that start it, what it gave, how it failed)
// and the CSV that holds one row per Run.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/run_summary.h"

// Most values of one name, and most Runs of a whole grid.
constexpr std::size_t kMostSweepRuns = 10000;

// The values of FROM:TO:STEP, written with as many decimals as the most precise of the
// three (so 0.005:0.02:0.005 gives 0.005, 0.010, 0.015, 0.020). FROM and TO are checked
// as `--set NAME=VALUE` is, and an integer parameter's within its 16 bits, before any
// arithmetic. False with a one-line reason.
bool sweepValues(const SweepRange& range, std::vector<std::string>& values, std::string& error);
// Every combination, the first name's values changing slowest.
std::vector<std::vector<std::string>> sweepGrid(const std::vector<std::vector<std::string>>& values);

// One Run of the grid and what it gave.
struct SweepRun {
  std::vector<std::string> values;  // one per swept name
  int exitCode = -1;                // -1: not made (the row's exit stays empty)
  bool summarised = false;          // the Run's files were there to read
  RunSummary summary;
};

// The words of the Run's command line after the program's name: --batch, the --set
// settings given, then the Run's own values.
std::vector<std::string> sweepRunWords(const std::vector<std::pair<std::string, std::string>>& settings,
                                       const std::vector<std::string>& names, const SweepRun& run);
// The last line of the run.log in `folder` (a Run's run-time error, as a rule).
std::string lastLogLine(const std::string& folder);
// The bytes of a small file of the sweep's own (a plan's copy, a Run's exit, grid.csv),
// through C's streams: the page's build links no C++ streams.
bool readWholeFile(const std::string& path, std::string& text);
// The lines of TEXT without their line ends; the fields of a CSV line.
std::vector<std::string> splitText(const std::string& text, char separator);
// On standard error: a Run that ended with a code other than 0, with its log's last line.
void reportFailedRun(const char* programName, const std::vector<std::string>& names,
                     const SweepRun& run, const std::string& folder);

// The CSV: the names, then classes, test_in_class and exit; a Run without its files has
// empty counts.
void writeSweepHeader(std::FILE* out, const std::vector<std::string>& names);
void writeSweepRow(std::FILE* out, const SweepRun& run);
