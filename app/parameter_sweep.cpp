/*
 * Expands the swept ranges into a grid of settings and hands it either to the plan writer or to
 * the runner. runSweep refuses a bad range, a repeated name or too large a grid with code 2 before
 * anything is started. The helpers above it find the program's own path, which the plan and the
 * runner both receive.
 */
#include "app/parameter_sweep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/sweep_grid.h"
#include "app/sweep_heat_map.h"
#include "app/sweep_plan.h"
#include "app/sweep_runner.h"

namespace {

// Given a null buffer, realpath allocates the result, so it is copied and then freed here. A path
// that cannot be resolved gives "".
std::string absolutePath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// The regular-file test matters because a folder that may be searched passes X_OK as well.
bool executableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A name without a slash, in the folders of $PATH.
std::string foundOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  // The <= lets an empty last entry count: for "/bin:" the second pass starts at 5, the size, and
  // looks in ".". An empty entry in $PATH means the current folder.
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    if (executableFile(folder + "/" + name)) return absolutePath(folder + "/" + name);
    start = end + 1;
  }
  return "";
}

// The program's absolute path: the file /proc/self/exe names, else `startedAs` found as a
// shell finds it; `startedAs` itself when neither is there.
std::string runningProgram(const char* startedAs) {
  char self[4096];
  // readlink writes no terminating zero, so one byte is kept back for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0 && self[0] == '/') {
    self[length] = '\0';
    // The link's text may name a file that has since been removed or replaced; then the search
    // goes on with startedAs.
    if (executableFile(self)) return self;
  }
  const std::string name = startedAs;
  const std::string found = name.find('/') != std::string::npos ? absolutePath(name) : foundOnPath(name);
  return found.empty() ? name : found;
}

}  // namespace

int runSweep(const SweepRequest& request) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> values;
  std::size_t count = 1;
  for (const SweepRange& range : request.ranges) {
    if (std::find(names.begin(), names.end(), range.name) != names.end()) {
      std::fprintf(stderr, "%s: --sweep: %s is swept twice\n", request.programName, range.name.c_str());
      return 2;
    }
    std::vector<std::string> axis;
    std::string error;
    if (!sweepValues(range, axis, error)) {
      std::fprintf(stderr, "%s: %s\n", request.programName, error.c_str());
      return 2;
    }
    count *= axis.size();
    // Tested after every axis, before the grid is built: axes of 10 and 20 values bring the count
    // to 10, then 200.
    if (count > kMostSweepRuns) {
      std::fprintf(stderr, "%s: --sweep: more than %zu Runs\n", request.programName, kMostSweepRuns);
      return 2;
    }
    // Pushed together, so that names[i] stays the name of the values in values[i].
    names.push_back(range.name);
    values.push_back(std::move(axis));
  }
  std::vector<SweepRun> runs;
  for (std::vector<std::string>& setting : sweepGrid(values)) {
    runs.push_back(SweepRun{});
    runs.back().values = std::move(setting);
  }
  const std::string program = runningProgram(request.startedAs);
  // A plan is written instead of running anything, so no heat map is drawn on this path.
  if (!request.plan.empty()) {
    return writeSweepPlan(SweepPlan{request.plan, program, request.settings, request.programName}, names, runs);
  }
  const int code = makeSweepRuns(SweepRunner{request.settings, request.jobs, program, request.startedAs,
                                             request.programName},
                                 names, runs);
  // The heat map needs the results, so a failed sweep returns its own code without drawing one.
  if (code != 0 || request.picture.empty()) return code;
  return writeSweepHeatMap(request.picture, request.programName, names, runs) ? 0 : 1;
}
