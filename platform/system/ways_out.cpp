// The one way out that every stop takes.
#include "platform/system/ways_out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/picture/text_screen.h"
#include "platform/system/backend.h"
#include "platform/system/decimal.h"
#include "platform/system/runtime_errors.h"

namespace {

constexpr int kMaxCleanUps = 16;
CleanUp cleanUps[kMaxCleanUps];
int cleanUpCount = 0;
bool filesClosed = false;
CleanUp fileCloser = nullptr;
const char* messageName = "zorvane";

EndOfInputHandler endOfInputHandler = nullptr;
bool inEndOfInputHandler = false;

// Each step runs once even when a step stops the program again: the second stop goes on
// with the steps that are left. Files come first so that nothing written is lost, then
// the clean-ups in reverse order of registration (the window closes there).
void closeFiles() {
  if (!filesClosed) {
    filesClosed = true;
    if (fileCloser != nullptr) fileCloser();
  }
}

void runCleanUp() {
  closeFiles();
  while (cleanUpCount > 0) cleanUps[--cleanUpCount]();
}

StopInterceptor stopInterceptor = nullptr;
bool asTool = false;
bool sessionFileFailed = false;
bool standardOutputFailureTold = false;

bool standardOutputFailed() {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed && !standardOutputFailureTold) {
    std::fprintf(stderr, "%s: standard output could not be written (disk write error)\n",
                 messageName);
  }
  return failed;
}

[[noreturn]] void endProcess(int exitCode) {
  // An end whose lines never reached the terminal (standard output on a full disk) is a
  // write error, at STOP as at Escape; a run-time error keeps its own number, the first
  // fault.
  if ((exitCode == 0 || exitCode == 1) && standardOutputFailed()) {
    exitCode = asTool ? 1 : kDiskWriteError;
  }
  std::fflush(nullptr);
  if (exitCode == 0 && sessionFileFailed) exitCode = 1;
  if (stopInterceptor != nullptr) {
    // The harness goes on with its next input: that one's stop must clean up again.
    filesClosed = false;
    inEndOfInputHandler = false;
    stopInterceptor(exitCode);
  }
  std::_Exit(exitCode);
}

}  // namespace

void setFileCloser(CleanUp closeFiles) { fileCloser = closeFiles; }

void setProgramName(const char* name) { messageName = name; }
const char* programName() { return messageName; }

void registerCleanUp(CleanUp cleanUp) {
  if (cleanUp == nullptr) return;
  if (cleanUpCount == kMaxCleanUps) {
    // A clean-up that could not be kept would be skipped silently at the end.
    std::fprintf(stderr, "%s: too many clean-up steps registered\n", messageName);
    std::abort();
  }
  cleanUps[cleanUpCount++] = cleanUp;
}

void stopProgram(int exitCode) {
  runCleanUp();
  endProcess(exitCode);
}

namespace {
std::FILE* errorReportStream = nullptr;  // null: standard output
EndMessageNote endMessageNote = nullptr;
}  // namespace

void reportErrorsAsTool() {
  errorReportStream = stderr;
  asTool = true;
}

void noteSessionFileFailed() { sessionFileFailed = true; }

void noteStandardOutputFailureTold() { standardOutputFailureTold = true; }

void checkStandardOutputAtExit() {
  std::atexit([] {
    if (standardOutputFailed()) std::_Exit(1);
  });
}

void setEndMessageNote(EndMessageNote note) { endMessageNote = note; }

void ioErrorStop(int errorNumber, std::string_view location) {
  std::FILE* report = errorReportStream != nullptr ? errorReportStream : stdout;
  char number[kNumberTextSize];
  const int length = formatInteger(errorNumber, 0, number);
  const std::string_view numberText(number, static_cast<std::size_t>(length));
  const std::string_view parts[] = {std::string_view("Runtime error "), numberText,
                                    std::string_view(" at "), location, std::string_view(".")};
  // What was written is safe before anyone is asked to look; a window then shows the
  // report until it is seen, and the terminal gets it once the window is gone.
  closeFiles();
  static char message[4096 + 256];
  std::size_t used = 0;
  for (std::string_view part : parts) {
    const std::size_t room = sizeof message - 1 - used;
    const std::size_t taken = part.size() < room ? part.size() : room;
    std::memcpy(message + used, part.data(), taken);
    used += taken;
  }
  message[used] = '\0';
  if (endMessageNote != nullptr) {
    std::string note;
    endMessageNote(errorNumber, note);
    if (!note.empty() && used + 1 + note.size() < sizeof message) {
      message[used++] = '\n';
      std::memcpy(message + used, note.data(), note.size());
      message[used + note.size()] = '\0';
    }
  }
  backend().showEndMessage(message);
  runCleanUp();
  TextScreen& screen = textScreen();
  for (std::string_view part : parts) {
    for (char character : part) screen.put(character);
    std::fwrite(part.data(), 1, part.size(), report);
  }
  screen.lineEnd();
  std::fputc('\n', report);
  endProcess(asTool ? 1 : errorNumber);
}

void setStopInterceptor(StopInterceptor interceptor) { stopInterceptor = interceptor; }

void setEndOfInputHandler(EndOfInputHandler handler) { endOfInputHandler = handler; }

void endOfInput() {
  // The handler may wait for a key itself; the input has still ended then.
  if (endOfInputHandler != nullptr && !inEndOfInputHandler) {
    inEndOfInputHandler = true;
    endOfInputHandler();
  }
  stopProgram(1);
}
