// --sweep-png: the heat map of a sweep of two names. Rows are the first name's values,
// columns the second's; each cell shows the Run's classes above its test patterns in
// their training pattern's class, and is coloured by a score that needs both:
//   (classes / training patterns) x (test patterns in class / test patterns),
// from red (0) to light green (1), so a setting that merges the patterns into a few
// classes never outranks one that keeps them apart. A Run that failed, or was not
// made, is dark grey.
#pragma once

#include <string>
#include <vector>

#include "app/sweep_grid.h"

// As colour numbers, at most 640 x 480.
struct HeatMap {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};
// `values` holds the two names' values in the order of the rows and the columns; `runs`
// the grid, the first name's values changing slowest. False with a reason when the
// values do not fit one picture.
bool drawSweepHeatMap(const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& values,
                      const std::vector<SweepRun>& runs, HeatMap& map, std::string& error);
// The score's colour: 0 for the worst Run, 5 for the best, of the six on the ramp.
int sweepScoreLevel(const RunSummary& summary);
// Draws the grid's map and writes it to `file` as a PNG; false after a message on
// standard error.
bool writeSweepHeatMap(const std::string& file, const char* programName,
                       const std::vector<std::string>& names, const std::vector<SweepRun>& runs);
