// --sweep: the Runs of a grid of parameters, made on this machine (one CSV row per Run)
// or planned as a folder for other machines; --sweep-png draws a heat map of two swept
// names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

struct SweepRequest {
  std::vector<SweepRange> ranges;
  std::vector<std::pair<std::string, std::string>> settings;  // --set, before the swept ones
  int jobs = 0;
  std::string plan;  // --sweep-plan's folder, or "-"; empty: the Runs here
  std::string picture;
  const char* programName = "zorvane";
  const char* startedAs = "zorvane";  // argv[0]
};
// The whole sweep; returns the exit code (0 when every Run was made and its row written).
// The numbers are refused (exit code 2) before any Run or file is made.
int runSweep(const SweepRequest& request);
