// Where the Run is: the pass, the pattern, the epoch and Network 1's cycle. The Run reports
// them; the window title, the page and the --batch progress line read them, so none needs
// to know the Run.
#pragma once

enum class RunPass { kNone, kNetwork1, kNetwork2, kTest };

struct RunProgress {
  RunPass pass = RunPass::kNone;
  int pattern = 0;  // from 1
  int patternCount = 0;
  int epoch = 0;  // Network 2 only, from 1
  int epochs = 0;
  int cycle = 0;  // Network 1's cycles done on the pattern, in its pass and the test pass
  int cycles = 0;
};

// A new pattern (or, with RunPass::kNone, the end of the Run). Allocates nothing.
void reportRunProgress(const RunProgress& progress);
const RunProgress& runProgress();
// The end of a cycle of Network 1 on the pattern reported last. Tells no listener: it
// comes net1Cycles times a pattern, and the title's readers read it when they draw.
void reportNetwork1Cycle(int cycle);

// Told after every report; one listener at a time, null for none.
using RunProgressListener = void (*)();
void setRunProgressListener(RunProgressListener listener);

// "Network 1, pattern 3 of 8"; "Network 2, epoch 2 of 5, pattern 3 of 8"; "" outside a
// Run; `withCycle`: "Network 1, pattern 3 of 8, cycle 37 of 150" once a cycle is done.
// Writes at most `size` - 1 characters and a terminating zero.
void describeRunProgress(const RunProgress& progress, char* text, int size, bool withCycle = false);

// The window title: "zorvane - Network 1, pattern 3 of 8 - 5 ms - paused", then " - press
// a key" while the program waits for one; while a notice stands (a picture saved) only
// "zorvane - " and the notice. `delay` 0 reads "full speed". The page's title also says
// Network 1's cycle, for its live line; the window's changes only once a pattern.
struct WindowTitle {
  const char* programName = "zorvane";
  const RunProgress* progress = nullptr;  // null: outside a Run
  int delay = 0;
  bool paused = false;
  bool waiting = false;
  const char* notice = "";
  bool withCycle = false;
};
void composeWindowTitle(const WindowTitle& title, char* text, int size);
