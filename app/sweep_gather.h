// --gather DIR: a sweep planned by --sweep-plan DIR and made elsewhere, read back from
// its run-N/ folders into the CSV --sweep writes, and its heat map.
#pragma once

#include <string>

// The CSV of the plan in `folder` on standard output, and its heat map when `picture` is
// named; exit code 1 when a Run is not made yet (each named on standard error).
int gatherSweep(const std::string& folder, const std::string& picture, const char* programName);
