// The command line: our own options (all beginning with --) are taken out first; what
// remains are the program's own arguments (its /H rule looks at the first of them).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/window_backends.h"

// The tools around the Run, each of which runs instead of the program: the words that are
// no option are its operands (the images of --import, the picture of --export).
enum class PatternTool { kNone, kCheck, kEdit, kImport, kExport, kNoisy, kFixLineEnds };
struct PatternToolOptions {
  PatternTool tool = PatternTool::kNone;
  std::string file;     // --edit-patterns FILE, --export FILE, --noisy FILE
  int threshold = -1;   // --threshold N: a cell is on below this luminance (0..255);
                        // -1: auto, found from the image
  bool trim = true;     // --trim, --no-trim: the image cropped to its ink first
  std::string output;   // --output FILE (-o): --import and --noisy write FILE, whole or not
  bool invert = false;  // --invert
  std::string flip;     // --flip P, as typed
  std::string seed;     // --seed S, as typed
};

// What the network learned, and sweeps of parameters: --summary, --report FILE,
// --sweep NAME=FROM:TO:STEP (repeated), --jobs N, --sweep-plan DIR, --gather DIR,
// --sweep-png FILE; and
// --replay FILE, a recording with the options it was made with.
struct SweepRange {
  std::string name, from, to, step;  // as typed
};
struct LearningOptions {
  bool summary = false;
  std::string reportFile;
  std::vector<SweepRange> sweeps;
  int jobs = 0;  // 0: the cores
  std::string sweepPlan;     // a folder, or "-" for standard output
  std::string gatherFolder;  // a planned sweep's folder
  std::string sweepPicture;
  std::string replayFile;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool batch = false;
  std::string screenshotDirectory;
  BackendOptions window;
  // Keeping the session: --record FILE, --gif FILE, --gif-every N.
  std::string recordFile;
  std::string gifFile;
  int gifEvery = 0;
  std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE, in order
  PatternToolOptions tool;
  LearningOptions learning;
  std::vector<char*> arguments;  // the rest, argv[0] first
  bool delayGiven = false;  // --delay was there (the workspace's start has its own default)

  // The desktop's start: --workspace [DIR] (DIR empty: the default folder).
  bool workspace = false;
  std::string workspaceFolder;
};

// Returns false with a message for a bad or unknown option (the caller prints the
// message and the usage and exits with code 2).
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
const char* usageText();
