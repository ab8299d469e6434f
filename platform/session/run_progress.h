// Where the Run is: the pass, the pattern and the epoch. The Run reports them; the window
// title and the --batch progress line read them, so neither needs to know the Run.
#pragma once

enum class RunPass { kNone, kNetwork1, kNetwork2, kTest };

struct RunProgress {
  RunPass pass = RunPass::kNone;
  int pattern = 0;  // from 1
  int patternCount = 0;
  int epoch = 0;  // Network 2 only, from 1
  int epochs = 0;
};

// A new pattern (or, with RunPass::kNone, the end of the Run). Allocates nothing.
void reportRunProgress(const RunProgress& progress);
const RunProgress& runProgress();

// Told after every report; one listener at a time, null for none.
using RunProgressListener = void (*)();
void setRunProgressListener(RunProgressListener listener);

// "Network 1, pattern 3 of 8"; "Network 2, epoch 2 of 5, pattern 3 of 8"; "" outside a
// Run. Writes at most `size` - 1 characters and a terminating zero.
void describeRunProgress(const RunProgress& progress, char* text, int size);

// The window title: "zorvane - Network 1, pattern 3 of 8 - 5 ms - paused", then " - press
// a key" while the program waits for one; while a notice stands (a picture saved) only
// "zorvane - " and the notice. `delay` 0 reads "full speed".
struct WindowTitle {
  const char* programName = "zorvane";
  const RunProgress* progress = nullptr;  // null: outside a Run
  int delay = 0;
  bool paused = false;
  bool waiting = false;
  const char* notice = "";
};
void composeWindowTitle(const WindowTitle& title, char* text, int size);
