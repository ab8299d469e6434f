/*
 * Turns the four pattern files of a Run into a RunSummary and prints it. summariseRun reads the
 * files in a fixed order, folds each pair of hidden and output lists into one outcome per pattern,
 * then counts classes and matches; both outcome lists must be filled before the matches are
 * counted, since inClass compares them. The printing functions only read a finished summary.
 * runSummaryTool joins the two halves for the current folder and turns a failure into exit code 1.
 */
#include "app/run_summary.h"

#include <cerrno>
#include <set>

#include "app/pattern_files.h"
#include "platform/system/file_operations.h"
#include "platform/system/run_files.h"

namespace {

// The longer list sets the length, so a pattern found in only one of them still gets an entry,
// with 0 for the other half.
std::vector<PatternOutcome> outcomes(const PatternList& hidden, const PatternList& output) {
  std::vector<PatternOutcome> result(std::max(hidden.size(), output.size()));
  for (std::size_t i = 0; i < result.size(); ++i) {
    // Cells are numbered row by row: cell 10 is on[1][2], and as an output it becomes unit 11,
    // which keeps 0 free for "no class".
    for (int cell = 0; cell < 64; ++cell) {
      if (i < hidden.size() && hidden[i].on[cell / 8][cell % 8]) ++result[i].hiddenUnits;
      // Network 2 sets at most one cell; the first one on is the class.
      if (i < output.size() && output[i].on[cell / 8][cell % 8] && result[i].outputUnit == 0) {
        result[i].outputUnit = cell + 1;
      }
    }
  }
  return result;
}

std::string counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string classText(int unit) { return unit == 0 ? "none" : std::to_string(unit); }

}  // namespace

// The size checks come first, so any index may be passed. Two patterns without a class do not
// match each other.
bool RunSummary::inClass(std::size_t index) const {
  return index < test.size() && index < training.size() && training[index].outputUnit != 0 &&
         test[index].outputUnit == training[index].outputUnit;
}

bool summariseRun(const std::string& folder, RunSummary& summary, std::string& missing) {
  const char* const names[] = {kTrainingHiddenFile, kTrainingOutputFile, kTestHiddenFile, kTestOutputFile};
  PatternList files[4];
  // Stops at the first unreadable file, before summary is touched, so a failure leaves the
  // caller's old contents in place.
  for (int i = 0; i < 4; ++i) {
    const std::string path = folder.empty() ? names[i] : folder + "/" + names[i];
    if (!readablePatternFile(path.c_str())) {
      missing = path;
      return false;
    }
    files[i] = readPatternFile(path.c_str());
  }
  // Clears the counts of an earlier use; testInClass is added to below, not assigned.
  summary = RunSummary{};
  summary.training = outcomes(files[0], files[1]);
  summary.test = outcomes(files[2], files[3]);
  // A unit that won several patterns counts once: units 5, 5, 12 and 0 make 2 classes.
  std::set<int> units;
  for (const PatternOutcome& pattern : summary.training) {
    if (pattern.outputUnit != 0) units.insert(pattern.outputUnit);
  }
  summary.classes = static_cast<int>(units.size());
  for (std::size_t i = 0; i < summary.test.size(); ++i) summary.testInClass += summary.inClass(i) ? 1 : 0;
  return true;
}

std::string summaryTotals(const RunSummary& summary) {
  const int tests = static_cast<int>(summary.test.size());
  return counted(summary.classes, "class", "classes") + " for " +
         counted(static_cast<int>(summary.training.size()), "pattern", "patterns") + "; " +
         std::to_string(summary.testInClass) + " of " +
         counted(tests, "test pattern", "test patterns") +
         (tests == 1 ? " in its training pattern's class" : " in their training pattern's class");
}

void printRunSummary(const RunSummary& summary, std::FILE* out) {
  std::fputs("Training pattern  class  hidden units\n", out);
  for (std::size_t i = 0; i < summary.training.size(); ++i) {
    const PatternOutcome& pattern = summary.training[i];
    std::fprintf(out, "%16zu  %5s  %12d\n", i + 1, classText(pattern.outputUnit).c_str(),
                 pattern.hiddenUnits);
  }
  std::fputs("\nTest pattern  class  hidden units  training class  in class\n", out);
  for (std::size_t i = 0; i < summary.test.size(); ++i) {
    const PatternOutcome& pattern = summary.test[i];
    // "-" marks a test pattern with no training partner, "none" a partner without a class.
    const std::string own = i < summary.training.size()
                                ? classText(summary.training[i].outputUnit)
                                : std::string("-");
    std::fprintf(out, "%12zu  %5s  %12d  %14s  %s\n", i + 1, classText(pattern.outputUnit).c_str(),
                 pattern.hiddenUnits, own.c_str(), summary.inClass(i) ? "yes" : "no");
  }
  std::fprintf(out, "\n%s\n", summaryTotals(summary).c_str());
}

int runSummaryTool(const char* programName) {
  RunSummary summary;
  std::string missing;
  if (!summariseRun("", summary, missing)) {
    std::fprintf(stderr, "%s: --summary: %s is missing: run the networks first\n", programName,
                 missing.c_str());
    return 1;
  }
  printRunSummary(summary, stdout);
  // Flushing here brings a failed write to light before exit code 0 is returned; ferror also
  // catches one that failed earlier.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: --summary: standard output cannot be written (%s)\n", programName,
               fileProblem(errno).c_str());
  return 1;
}
