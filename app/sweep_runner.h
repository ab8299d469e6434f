// --sweep's Runs on this machine: each a --batch Run of this very program in a temporary
// folder of its own (named with the sweep's pid) with copies of the pattern files, N at a
// time, each in a process group of its own. The CSV goes to standard output as the Runs
// finish, row by row in the grid's order. SIGINT, SIGTERM and SIGHUP end the Runs under
// way, remove their folders, keep every finished row and exit 130, 143 and 129.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/sweep_grid.h"

struct SweepRunner {
  std::vector<std::pair<std::string, std::string>> settings;  // --set, before the swept ones
  int jobs = 0;               // 0: the cores
  std::string program;        // the program's absolute path, as it is started
  const char* startedAs = "";  // argv[0], when neither that path nor /proc/self/exe starts
  const char* programName = "zorvane";
};
// The Runs of `runs`, whose rows follow a header of `names`; returns the exit code (0
// when every Run was made and its row written). A Run that cannot write its files stops
// the sweep: its folder's disk is full.
int makeSweepRuns(const SweepRunner& runner, const std::vector<std::string>& names,
                  std::vector<SweepRun>& runs);
