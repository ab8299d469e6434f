/*
 * Rebuilds the results of a sweep from its folder: grid.csv gives the names and values, and each
 * run-N folder an exit code and, when that is 0, a summary. gatherSweep reads the plan, writes one
 * CSV row per planned Run in plan order while noting those not made, and draws the heat map last
 * from the same list. Exit code 2 stands for a picture asked of an unsuitable plan, 1 for the
 * other failures.
 */
#include "app/sweep_gather.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/sweep_grid.h"
#include "app/sweep_heat_map.h"
#include "platform/system/ways_out.h"

namespace {

// The plan's files are read only when they are plain files: a pipe or a device there
// would never end.
bool plainFile(const std::string& path) {
  // stat follows symbolic links, so a link to a plain file passes.
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The Run's row from its folder; false when it is not made yet.
bool readRun(const std::string& folder, SweepRun& run) {
  if (!plainFile(folder + "/exit")) return false;
  std::string whole;
  if (!readWholeFile(folder + "/exit", whole)) return false;
  const std::vector<std::string> lines = splitText(whole, '\n');
  const std::string text = lines.empty() ? "" : lines[0];
  // An exit code has at most three digits, so longer text is refused before it is converted.
  if (text.empty() || text.size() > 3) return false;
  char* end = nullptr;
  const long code = std::strtol(text.c_str(), &end, 10);
  // strtol would accept leading blanks and signs, hence the test of the first character. "0" to
  // "255" pass; "256", "-1" and "1x" do not. Until here run is unchanged.
  if (*end != '\0' || text[0] < '0' || text[0] > '9' || code > 255) return false;
  run.exitCode = static_cast<int>(code);
  std::string missing;
  if (code == 0) run.summarised = summariseRun(folder, run.summary, missing);
  return true;
}

bool readGrid(const std::string& folder, std::vector<std::string>& names, std::vector<SweepRun>& runs) {
  if (!plainFile(folder + "/grid.csv")) return false;
  std::string whole;
  if (!readWholeFile(folder + "/grid.csv", whole)) return false;
  const std::vector<std::string> lines = splitText(whole, '\n');
  if (lines.empty()) return false;
  names = splitText(lines[0], ',');
  // Reads at most one Run beyond the limit, which is enough for the final test to refuse the plan
  // without storing the rest.
  for (std::size_t i = 1; i < lines.size() && runs.size() <= kMostSweepRuns; ++i) {
    SweepRun run;
    run.values = splitText(lines[i], ',');
    // Later code finds a value by the index of its name, so the counts must agree. A row ending in
    // an empty value splits one short and is refused too.
    if (run.values.size() != names.size()) return false;
    runs.push_back(run);
  }
  return !names.empty() && !runs.empty() && runs.size() <= kMostSweepRuns;
}

}  // namespace

int gatherSweep(const std::string& folder, const std::string& picture, const char* programName) {
  std::vector<std::string> names;
  std::vector<SweepRun> runs;
  if (!readGrid(folder, names, runs)) {
    std::fprintf(stderr, "%s: --gather: %s holds no sweep plan (its grid.csv is missing or damaged)\n",
                 programName, folder.c_str());
    return 1;
  }
  // Checked before the header is written, so a refusal leaves standard output empty.
  if (!picture.empty() && names.size() != 2) {
    std::fprintf(stderr, "%s: option '--sweep-png' needs exactly two swept names\n", programName);
    return 2;
  }
  std::string missing;
  std::size_t missingCount = 0;
  writeSweepHeader(stdout, names);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Folders count from 1, the list from 0: runs[0] is run-1.
    const std::string runFolder = folder + "/run-" + std::to_string(i + 1);
    if (!readRun(runFolder, runs[i])) {
      missing.append(" ").append(std::to_string(i + 1));
      ++missingCount;
    } else if (runs[i].exitCode != 0) {
      reportFailedRun(programName, names, runs[i], runFolder);
    }
    // A Run not made gets a row as well, which keeps the rows in step with the plan.
    writeSweepRow(stdout, runs[i]);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "%s: --gather: standard output cannot be written (%s)\n", programName, std::strerror(errno));
    noteStandardOutputFailureTold();
    return 1;
  }
  if (missingCount > 0) {
    std::fprintf(stderr, "%s: --gather: %zu of %zu Runs not made in %s (no run-N/exit):%s\n", programName,
                 missingCount, runs.size(), folder.c_str(), missing.c_str());
  }
  // The heat map is still drawn when Runs are missing; the exit code stays 1 then.
  if (!picture.empty() && !writeSweepHeatMap(picture, programName, names, runs)) return 1;
  return missingCount > 0 ? 1 : 0;
}
