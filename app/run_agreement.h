// Whether what a report shows agrees with the Run it reports on: the pattern files as they
// are now against the Run's grid files, and the options in force against the Run's count
// of patterns. Used by --report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// For the Run in the current folder, which read `training` and `test` patterns (the grids
// of annhid1.dat and annhid2.dat): one sentence for each disagreement. A pattern file that
// cannot be read, holds fewer patterns than the Run read, or was changed after the Run
// wrote its grids (its time later than theirs); `patternCount` in force other than the
// Run's count.
std::vector<std::string> runDisagreements(std::size_t training, std::size_t test, long long patternCount);
