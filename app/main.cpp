// The command line, the backend, the handlers of the ways out; then the program itself.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/fix_line_ends.h"
#include "app/noisy_patterns.h"
#include "app/output_checks.h"
#include "app/pattern_check.h"
#include "app/pattern_editor.h"
#include "app/parameter_sweep.h"
#include "app/pattern_images.h"
#include "app/recorded_options.h"
#include "app/run_report.h"
#include "app/run_summary.h"
#include "app/start_up.h"
#include "app/sweep_gather.h"
#include "app/workspace.h"
#include "core/real.h"
#include "core/vector_width.h"
#include "platform/hosts/window_backends.h"
#include "platform/picture/graphics.h"
#include "platform/session/animation.h"
#include "platform/session/batch_report.h"
#include "platform/session/gif_recording.h"
#include "platform/session/key_recording.h"
#include "platform/session/screenshots.h"
#include "platform/system/backend.h"
#include "platform/system/console.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"
#include "screens/bars_and_meters.h"
#include "screens/key_wait.h"

namespace {

#if ZORVANE_REAL48
constexpr const char* kProgramName = "zorvane48";
constexpr const char* kVersion = "zorvane48 " ZORVANE_VERSION " (48-bit reals)";
#else
constexpr const char* kProgramName = "zorvane";
constexpr const char* kVersion = "zorvane " ZORVANE_VERSION " (single-precision reals)";
#endif

// Why the window could not be opened; graphicsFailureDetail keeps only the pointer.
std::string windowFailure;

// A usage error: one line, and where the options are told.
void refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgramName, message.c_str(), kProgramName);
}

// --help and --version: done only when standard output took the text.
int tell(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output (%s)\n", kProgramName,
               std::strerror(errno));
  return 1;
}

// The clean-up of every way out (STOP, Escape, the window closed, a run-time error), in
// its one order. The text files being written are flushed and closed before it, by the
// ways out themselves; a run-time error's report is shown between the two.
void cleanUpSession() {
  backend().close();        // the window goes first, so the terminal gets the last words
  finishBatchReport();      // what a stopped batch Run had written
  finishGifRecording();     // the animated picture's last frame and its end
}

// A real result beyond the type's range, or a division by zero, stops the program as
// any failed operation does.
void realRangeError(int errorNumber) {
  ioErrorStop(errorNumber, errorNumber == kDivisionByZero
                               ? "real arithmetic (division by zero)"
                               : "real arithmetic (floating point overflow)");
}

// The window of this build's host: the page, the window module, or none.
std::unique_ptr<Backend> makeWindow([[maybe_unused]] const BackendOptions& options) {
#if ZORVANE_HOST_PAGE
  return makePageBackend(options);
#elif ZORVANE_HOST_MODULE
  return loadWindowBackend(options);
#else
  return makeNoWindowBackend("this build has no window support");
#endif
}

// The window when it can be opened; otherwise keys from standard input and a graphics
// start that fails with the window system's reason.
void installDisplay(const CommandLine& cli) {
  std::unique_ptr<Backend> chosen;
  if (cli.batch) {
    setBatchMode(true);
    startBatchReport(kProgramName);
    chosen = makeBatchBackend();
  } else if (cli.headless) {
    chosen = makeHeadlessBackend();
  } else {
    BackendOptions options = cli.window;
    options.programName = kProgramName;
    chosen = makeWindow(options);
  }
  std::string error;
  if (!chosen->open(error)) {
    windowFailure = error.empty() ? "unknown reason" : error;
    chosen = makeHeadlessBackend();
    chosen->open(error);
    setGraphicsFailureDetail(windowFailure.c_str());
  }
  installBackend(std::move(chosen));
}

// --record and --gif: their files are created before anything is shown, so that a name
// that cannot be written stops the program at once.
bool startKeepingTheSession(const CommandLine& cli) {
  std::string error;
  if (!cli.recordFile.empty() && (!startKeyRecording(cli.recordFile, error) ||
                                   !writeRecordedOptions(cli.recordFile, cli, error))) {
    std::fprintf(stderr, "%s: cannot write the recording %s (%s)\n", kProgramName,
                 cli.recordFile.c_str(), error.c_str());
    return false;
  }
  if (!cli.gifFile.empty()) {
    if (!startGifRecording(cli.gifFile, !cli.headless, cli.gifEvery, error)) {
      std::fprintf(stderr, "%s: cannot write the animated picture %s (%s)\n", kProgramName,
                   cli.gifFile.c_str(), error.c_str());
      return false;
    }
  }
  return true;
}

// The tools around the Run; -1 when none was asked for. Those whose standard output is a
// file being made report run-time errors on standard error.
int runPatternTool(const CommandLine& cli) {
  const PatternToolOptions& tool = cli.tool;
  const std::vector<std::string> operands(cli.arguments.begin() + (cli.arguments.empty() ? 0 : 1),
                                          cli.arguments.end());
  setStartUpParameters();
  if (tool.tool != PatternTool::kEdit) reportErrorsAsTool();
  switch (tool.tool) {
    case PatternTool::kCheck:
      return runPatternCheck(operands);
    case PatternTool::kNoisy:
      return runNoisyPatterns(tool.file.c_str(), tool.flip, tool.seed, tool.output);
    case PatternTool::kImport:
      return runImport(operands, ImportRule{tool.threshold, tool.trim, tool.invert}, tool.output);
    case PatternTool::kFixLineEnds:
      return runFixLineEnds(operands);
    case PatternTool::kEdit: {
      std::string reason;
      if (editablePatternFile(tool.file, reason)) return -1;
      std::fprintf(stderr, "%s\n", reason.c_str());
      return 1;
    }
    case PatternTool::kExport:
      return runExport(tool.file.c_str(), operands);
    default:
      return -1;
  }
}

// --workspace: the folder is made and the examples copied before anything is shown; when
// none can be made, the start screen says why.
bool prepareTheWorkspace(CommandLine& cli) {
  cli.workspaceFolder = prepareTheWorkspaceFolder(cli.workspaceFolder);
  std::error_code failure;
  // The pictures go where the command line named them, whichever folder is chosen.
  if (!cli.screenshotDirectory.empty()) {
    const std::filesystem::path shots = std::filesystem::absolute(cli.screenshotDirectory, failure);
    if (!failure) cli.screenshotDirectory = shots.string();
  }
  return true;
}

// --summary and --report: after a --batch Run, or at once on the files of an earlier one.
const LearningOptions* learningAfterRun = nullptr;

int reportOnRun(const LearningOptions& learning) {
  int code = 0;
  if (learning.summary) code = runSummaryTool(kProgramName);
  if (code == 0 && !learning.reportFile.empty()) code = runReportTool(kProgramName, learning.reportFile);
  return code;
}

void reportAfterBatchRun() {
  if (learningAfterRun != nullptr && reportOnRun(*learningAfterRun) != 0) setBatchRunFailed();
}

// --replay FILE: the command line again, with the options of FILE.args before the given
// ones, headless, the keys from FILE.
bool replaySession(int argc, char** argv, CommandLine& cli, std::vector<std::string>& words,
                   std::vector<char*>& pointers, std::string& error) {
  const std::string file = cli.learning.replayFile;
  bool missingArgs = false;
  if (!prepareReplay(file, argc, argv, words, missingArgs, error)) return false;
  if (missingArgs) {
    std::fprintf(stderr,
                 "%s: %s.args is missing: the keys are replayed with the options of this "
                 "command line alone, which may not be those they were recorded with\n",
                 kProgramName, file.c_str());
  }
  pointers.clear();
  for (std::string& word : words) pointers.push_back(word.data());
  if (!parseCommandLine(static_cast<int>(pointers.size()), pointers.data(), cli, error)) {
    error = (missingArgs ? "" : file + ".args: ") + error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setProgramName(kProgramName);
  checkStandardOutputAtExit();
  CommandLine cli;
  std::string error;
  if (!chooseVectorWidth(std::getenv("ZORVANE_VECTORS"), error)) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    return 2;
  }
  if (!parseCommandLine(argc, argv, cli, error)) {
    refuse(error);
    return 2;
  }
  std::vector<std::string> replayWords;
  std::vector<char*> replayPointers;
  if (!cli.learning.replayFile.empty() &&
      !replaySession(argc, argv, cli, replayWords, replayPointers, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    return 1;
  }
  if (cli.help) return tell(usageText());
  if (cli.version) return tell(std::string(kVersion) + "\n");
  if (const std::string refused = refusedDestination(cli); !refused.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, refused.c_str());
    return 1;
  }
  if (!checkStartUpSettings(cli.settings, error)) {
    refuse(error);
    return 2;
  }
  setStartUpSettings(cli.settings);
  setProgramArguments(static_cast<int>(cli.arguments.size()), cli.arguments.data());
  if (!cli.learning.sweeps.empty()) {
    SweepRequest sweep;
    sweep.ranges = cli.learning.sweeps;
    sweep.settings = cli.settings;
    sweep.jobs = cli.learning.jobs;
    sweep.plan = cli.learning.sweepPlan;
    sweep.picture = cli.learning.sweepPicture;
    sweep.programName = kProgramName;
    sweep.startedAs = argc > 0 ? argv[0] : kProgramName;
    return runSweep(sweep);
  }
  if (!cli.learning.gatherFolder.empty()) {
    return gatherSweep(cli.learning.gatherFolder, cli.learning.sweepPicture, kProgramName);
  }
  const bool reportAsked = cli.learning.summary || !cli.learning.reportFile.empty();
  if (reportAsked && !cli.batch) {
    setStartUpParameters();
    return reportOnRun(cli.learning);
  }
  if (reportAsked) {
    learningAfterRun = &cli.learning;
    setAfterBatchRun(reportAfterBatchRun);
  }
  if (cli.tool.tool != PatternTool::kNone) {
    const int code = runPatternTool(cli);
    if (code >= 0) return code;
  }
  if (cli.batch) {
    setStartUpParameters();
    warnAboutPatternFiles();
  }

  setEndMessageNote(noteMissingTrainingSet);
  if (cli.workspace && !prepareTheWorkspace(cli)) return 1;

  if (!startKeepingTheSession(cli)) return 1;
  registerCleanUp(cleanUpSession);
  setKeyHooks(noteKeyWait, recordKey);
  installDisplay(cli);
  if (!cli.screenshotDirectory.empty()) setScreenshotDirectory(cli.screenshotDirectory);

  installNetworkDisplay();
  setAnimationDelay(cli.window.delay);
  setEndOfInputHandler(endAtKeyWait);
  SixByteReal::setRangeHandler(realRangeError);
#if !ZORVANE_REAL48
  Single::setRangeHandler(realRangeError);
#endif

  if (cli.tool.tool == PatternTool::kEdit) runPatternEditor(cli.tool.file);
  if (cli.workspace) {
    startInWorkspace(cli.workspaceFolder, cli);
    setAnimationDelay(cli.window.delay);
  }
  return programEntry();
}
