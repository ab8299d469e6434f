// The command line: our own options (all beginning with --) are taken out first; what
// remains are the program's own arguments (its /H rule looks at the first of them).
#pragma once

#include <string>
#include <string_view>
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

// What runs: the Run (in a window or headless), a --batch Run, the pattern editor, a
// pattern tool, the summary and report of an earlier Run, a sweep. An option applies to
// some of them and is refused elsewhere, naming where it applies.
enum Use : unsigned {
  kUseRun = 1u << 0,
  kUseBatch = 1u << 1,
  kUseEdit = 1u << 2,
  kUseCheck = 1u << 3,
  kUseImport = 1u << 4,
  kUseExport = 1u << 5,
  kUseNoisy = 1u << 6,
  kUseFix = 1u << 7,
  kUseReport = 1u << 8,
  kUseSweep = 1u << 9,
  kUseGather = 1u << 10,
  kUseAnything = (1u << 11) - 1,
};

// Some options are only for a window, some only for a Run without one.
enum class Display { kEither, kWindow, kHeadless };

// One option: the one place that knows its name. The parser, --help and the man pages'
// test all read this table.
struct OptionRule {
  const char* name;       // "--scale"
  const char* shortName;  // "-o", or ""
  const char* argument;   // its value as --help names it ("N"); "" for none, "[DIR]" optional
  const char* operands;   // the words it takes besides ("[FILE...]"), shown only
  const char* section;    // the heading of --help it stands under
  unsigned uses;          // the Use values it applies to
  Display display;        // only in a window, only headless, or either
  const char* goesWith;   // another option it goes with, or ""
  const char* appliesTo;  // where it applies, as the refusal tells it
  long long least, most;  // a whole number's range (least > most: not a whole number)
  const char* needs;      // what its value is, as a refusal tells it
  const char* help;       // its line of --help
  bool (*check)(std::string_view value);  // a value of its own form, or none
  bool (*take)(CommandLine& out, std::string_view value, std::string& error);
};
const std::vector<OptionRule>& optionRules();

// Returns false with a one-line message for a bad or unknown option, one that does not
// apply to what runs, or a stray word that names a file (the caller prints the message
// and a pointer to --help and exits with code 2).
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
// --help: the options of the table by section, the keys, the arguments, the exit codes.
std::string usageText();
