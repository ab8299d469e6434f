#include "platform/session/batch_report.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/session/run_progress.h"
#include "platform/system/text_file.h"

namespace {

using Clock = std::chrono::steady_clock;
// The progress line is redrawn at most this often, so a terminal is not flooded.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

const char* name = "zorvane";
bool onTerminal = false;
bool lineShown = false;   // the progress line stands on the terminal, unfinished
bool runStarted = false;  // a Run reported progress and has not ended
Clock::time_point runStart;
Clock::time_point lastDrawn;
RunPass drawnPass = RunPass::kNone;

double elapsedSeconds() {
  return std::chrono::duration<double>(Clock::now() - runStart).count();
}

void drawProgressLine() {
  char progress[80];
  describeRunProgress(runProgress(), progress, sizeof progress);
  // "\r" back to the line's start, "\033[K" clears what a longer line left.
  std::fprintf(stderr, "\r%s: %s, %.1f s\033[K", name, progress, elapsedSeconds());
  std::fflush(stderr);
  lineShown = true;
}

void endProgressLine() {
  if (!lineShown) return;
  std::fputc('\n', stderr);
  lineShown = false;
}

void reportFiles(const char* verb) {
  endProgressLine();
  char folder[4096];
  if (::getcwd(folder, sizeof folder) == nullptr) std::snprintf(folder, sizeof folder, ".");
  std::fprintf(stderr, "%s: the Run %s", name, verb);
  const int count = writtenFileCount();
  for (int i = 0; i < count; ++i) {
    std::fprintf(stderr, "%s%s", i == 0 ? " " : ", ", writtenFileName(i));
  }
  if (count == 0) std::fputs(" no files", stderr);
  std::fprintf(stderr, " in %s\n", folder);
}

void onProgress() {
  const bool running = runProgress().pass != RunPass::kNone;
  if (running && !runStarted) {
    runStarted = true;
    runStart = Clock::now();
    lastDrawn = runStart - kRedrawInterval;
  }
  if (!running) {
    if (runStarted) reportFiles("wrote");
    runStarted = false;
    drawnPass = RunPass::kNone;
    return;
  }
  if (!onTerminal) return;
  // A new pass is shown at once; within a pass the line waits for the interval.
  const Clock::time_point now = Clock::now();
  const bool newPass = runProgress().pass != drawnPass;
  if (!newPass && now - lastDrawn < kRedrawInterval) return;
  lastDrawn = now;
  drawnPass = runProgress().pass;
  drawProgressLine();
}

bool reportStarted = false;
bool batchRun = false;

}  // namespace

void setBatchMode(bool on) { batchRun = on; }
bool batchMode() { return batchRun; }

// A Run that stops half way (a run-time error) still says what it left behind, on a line
// of its own before the program's last words.
void finishBatchReport() {
  if (!reportStarted) return;
  reportStarted = false;
  if (runStarted) reportFiles("stopped and had written");
  endProgressLine();
}

void startBatchReport(const char* programName) {
  name = programName;
  onTerminal = ::isatty(STDERR_FILENO) == 1;
  setRunProgressListener(onProgress);
  reportStarted = true;
}
