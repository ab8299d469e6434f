// --sweep: the Runs of a grid of parameters, each started as a --batch Run of this very
// program in a fresh temporary folder with copies of the pattern files, N at a time; one
// CSV row per Run. --sweep-plan prints their command lines instead, --sweep-png draws a
// heat map of two swept names.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/run_summary.h"
#include "app/command_line.h"

// The values of FROM:TO:STEP, written with as many decimals as the most precise of the
// three (so 0.005:0.02:0.005 gives 0.005, 0.010, 0.015, 0.020). Each value is checked as
// `--set NAME=VALUE` is. False with a reason.
bool sweepValues(const SweepRange& range, std::vector<std::string>& values, std::string& error);
// Every combination, the first name's values changing slowest.
std::vector<std::vector<std::string>> sweepGrid(const std::vector<std::vector<std::string>>& values);
// A word as a POSIX shell reads it back unchanged.
std::string shellQuoted(std::string_view word);

struct SweepRun {
  std::vector<std::string> values;  // one per swept name
  int exitCode = -1;
  bool summarised = false;  // the Run's files were there to read
  RunSummary summary;
};

// The heat map: rows the first name's values, columns the second's, each cell the number
// of test patterns in their training pattern's class, coloured from red (none) to light
// green (all). As colour numbers, at most 640 x 480.
struct HeatMap {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};
bool drawSweepHeatMap(const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& values,
                      const std::vector<SweepRun>& runs, HeatMap& map, std::string& error);

struct SweepRequest {
  std::vector<SweepRange> ranges;
  std::vector<std::pair<std::string, std::string>> settings;  // --set, before the swept ones
  int jobs = 0;
  bool plan = false;
  std::string picture;
  const char* programName = "zorvane";
  const char* startedAs = "zorvane";  // argv[0], when /proc/self/exe cannot be started
};
// The whole sweep; returns the exit code (0 when every Run was made and its row written).
int runSweep(const SweepRequest& request);
