// --sweep-plan: a sweep to be made elsewhere, as a folder any engine can run: copies of
// the pattern files, grid.csv (the names and each Run's values, for --gather), commands
// (one command line per Run), run-one N (Run N in run-N/, its files, run.log and exit put
// there whole when it ends) and slurm.sbatch (a job array of run-one).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/sweep_grid.h"

// A word as a POSIX shell reads it back unchanged.
std::string shellQuoted(std::string_view word);

struct SweepPlan {
  std::string folder;   // "-": the command lines on standard output
  std::string program;  // the program's absolute path
  std::vector<std::pair<std::string, std::string>> settings;  // --set, before the swept ones
  const char* programName = "zorvane";
};
// Returns the exit code: 0 when the plan was written whole.
int writeSweepPlan(const SweepPlan& plan, const std::vector<std::string>& names,
                   const std::vector<SweepRun>& runs);
