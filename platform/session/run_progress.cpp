/*
 * Holds the latest progress record and turns such records into text. A report replaces the whole
 * record before it calls the listener, which gets no arguments and can fetch the state through
 * runProgress. The text functions use only what the caller passes.
 */
#include "platform/session/run_progress.h"

#include <cstdio>

namespace {

RunProgress current;
RunProgressListener listener = nullptr;

}  // namespace

void reportRunProgress(const RunProgress& progress) {
  current = progress;
  if (listener != nullptr) listener();
}

const RunProgress& runProgress() { return current; }

// The next report replaces the whole record, so this count lasts only until then.
void reportNetwork1Cycle(int cycle) { current.cycle = cycle; }

void setRunProgressListener(RunProgressListener newListener) { listener = newListener; }

void describeRunProgress(const RunProgress& progress, char* text, int size, bool withCycle) {
  if (size <= 0) return;
  // For kNone this empty string is the result, and composeWindowTitle tests for it to leave out
  // the separator.
  text[0] = '\0';
  const auto n = static_cast<std::size_t>(size);
  switch (progress.pass) {
    case RunPass::kNone:
      break;
    case RunPass::kNetwork1:
      if (progress.pattern == 0) {
        std::snprintf(text, n, "Network 1, opening the files");
        break;
      }
      if (withCycle && progress.cycle > 0) {
        std::snprintf(text, n, "Network 1, pattern %d of %d, cycle %d of %d", progress.pattern,
                      progress.patternCount, progress.cycle, progress.cycles);
        break;
      }
      std::snprintf(text, n, "Network 1, pattern %d of %d", progress.pattern,
                    progress.patternCount);
      break;
    case RunPass::kNetwork2:
      std::snprintf(text, n, "Network 2, epoch %d of %d, pattern %d of %d", progress.epoch,
                    progress.epochs, progress.pattern, progress.patternCount);
      break;
    case RunPass::kTest:
      std::snprintf(text, n, "test, pattern %d of %d", progress.pattern, progress.patternCount);
      break;
  }
}

void composeWindowTitle(const WindowTitle& title, char* text, int size) {
  if (size <= 0) return;
  const auto n = static_cast<std::size_t>(size);
  if (title.notice != nullptr && title.notice[0] != '\0') {
    std::snprintf(text, n, "%s - %s", title.programName, title.notice);
    return;
  }
  // The longest texts have 35 fixed characters and four numbers of at most 11 each (32-bit int):
  // 79, plus the terminating zero. Longer wording needs a larger buffer, or snprintf cuts it.
  char progress[80] = "";
  if (title.progress != nullptr) {
    describeRunProgress(*title.progress, progress, sizeof progress, title.withCycle);
  }
  char speed[24];
  if (title.delay > 0) {
    std::snprintf(speed, sizeof speed, "%d ms", title.delay);
  } else {
    std::snprintf(speed, sizeof speed, "full speed");
  }
  std::snprintf(text, n, "%s%s%s - %s%s%s", title.programName, progress[0] != '\0' ? " - " : "",
                progress, speed, title.paused ? " - paused" : "", title.waiting ? " - press a key" : "");
}
