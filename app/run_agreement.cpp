/*
 * Compares the pattern files as they stand now with what a Run left behind, and puts each mismatch
 * into a sentence for the reader. The count of patterns in force is checked first, against the
 * training count alone; then the training and the test file go through one comparison by
 * readability, count and modification time. An empty list means that nothing was found.
 */
#include "app/run_agreement.h"

#include <sys/stat.h>

#include <ctime>

#include "app/pattern_files.h"
#include "platform/system/run_files.h"

namespace {

// Seconds decide and nanoseconds break a tie, so two files written within one second are still put
// in order.
bool operator>(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::string utcTime(const timespec& when) {
  std::tm parts{};
  ::gmtime_r(&when.tv_sec, &parts);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

std::string patterns(long long count) { return std::to_string(count) + (count == 1 ? " pattern" : " patterns"); }

// The pattern file `input` against the grids the Run wrote from it.
void inputAgainstRun(const char* input, const char* grids, std::size_t read, std::vector<std::string>& found) {
  struct stat inputStatus {}, gridStatus {};
  // An unreadable file gives this one sentence and ends its check: a count or a time would add
  // nothing.
  if (::stat(input, &inputStatus) != 0 || !readablePatternFile(input)) {
    found.push_back(std::string(input) + " cannot be read: its patterns are drawn empty.");
    return;
  }
  const long long held = countRunPatterns(input);
  if (held < static_cast<long long>(read)) {
    found.push_back(std::string(input) + " holds " + patterns(held) + ", fewer than the " + std::to_string(read) +
                    " the Run read (" + grids + "): the others are drawn empty.");
  }
  // Grids without a status skip the time check; equal times count as unchanged.
  if (::stat(grids, &gridStatus) == 0 && inputStatus.st_mtim > gridStatus.st_mtim) {
    found.push_back(std::string(input) + " was changed at " + utcTime(inputStatus.st_mtim) + ", after the Run wrote " +
                    grids + " at " + utcTime(gridStatus.st_mtim) +
                    ": its pictures may not be the patterns the Run read.");
  }
}

}  // namespace

std::vector<std::string> runDisagreements(std::size_t training, std::size_t test, long long patternCount) {
  std::vector<std::string> found;
  if (patternCount != static_cast<long long>(training)) {
    found.push_back("The options of this report (the defaults and the --set options given) say Number of Input "
                    "patterns " + std::to_string(patternCount) + ", but the Run's files hold " + patterns(static_cast<long long>(training)) +
                    " (annhid1.dat): the other parameters shown may not be the Run's either.");
  }
  inputAgainstRun(kTrainingSetFile, kTrainingHiddenFile, training, found);
  inputAgainstRun(kTestSetFile, kTestHiddenFile, test, found);
  return found;
}
