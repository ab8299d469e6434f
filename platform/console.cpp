// The keyboard, the text console with its line editor, the program's arguments, the date
// and the one way out that every stop takes.
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/key_recording.h"
#include "platform/text_file.h"
#include "platform/text_screen.h"

// ---------------------------------------------------------------------------------------
// Keyboard

bool keyPressed() {
  noteKeyWait();
  return backend().keyWaiting();
}

char readKey() {
  noteKeyWait();
  const int key = backend().nextKey();
  if (key < 0) endOfInput();
  recordKey(static_cast<char>(key));
  return static_cast<char>(key);
}

// ---------------------------------------------------------------------------------------
// Text output. The text screen gets everything; while the graphics library is not open
// the terminal gets it too, so the last messages of the program reach whoever started it.

namespace {

bool echoToTerminal() { return !graphicsOpen(); }

void putCharacter(char character) {
  TextScreen& screen = textScreen();
  switch (character) {
    case 7:  // the bell moves nothing and leaves no mark
      backend().bell();
      return;
    case '\r':
      screen.gotoXY(1, screen.row());
      break;
    case '\n':
      screen.lineEnd();
      break;
    default:
      screen.put(character);
      break;
  }
  if (echoToTerminal()) std::fputc(character, stdout);
}

void putPadded(std::string_view text, int width) {
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) putCharacter(' ');
  for (char character : text) putCharacter(character);
}

}  // namespace

void clearScreen() { textScreen().clear(); }
void gotoXY(int column, int row) { textScreen().gotoXY(column, row); }
void setTextColour(int colour) { textScreen().setColour(colour); }

void writeText(std::string_view text, int width) { putPadded(text, width); }
void writeText(const char* text, int width) { putPadded(text ? text : "", width); }
void writeText(char character, int width) { putPadded(std::string_view(&character, 1), width); }

void writeText(long long value, int width) {
  char text[kNumberTextSize];
  const int length = formatInteger(value, width, text);
  putPadded(std::string_view(text, static_cast<std::size_t>(length)), 0);
}

void writeText(int value, int width) { writeText(static_cast<long long>(value), width); }

void writeText(const DecimalExpansion& value, int width, int decimals) {
  char text[kNumberTextSize];
  const int length = formatFixed(value, width, decimals, text);
  putPadded(std::string_view(text, static_cast<std::size_t>(length)), 0);
}

void writeLineEnd() {
  textScreen().lineEnd();
  if (echoToTerminal()) std::fputc('\n', stdout);
}

// ---------------------------------------------------------------------------------------
// The typed line. Numbers are read from a line that the user types and edits; a line
// that is not used up stays for the next read, as the classic console's line input does.

namespace {

constexpr int kLineCapacity = 127;

struct TypedLine {
  char text[kLineCapacity];
  int length = 0;
  int next = 0;          // the first character not yet read
  bool pending = false;  // a line is held whose end has not been read
};

TypedLine typedLine;

// Takes back the last echoed character on the screen (and on the terminal).
void unechoCharacter() {
  textScreen().backspace();
  if (echoToTerminal()) std::fputs("\b \b", stdout);
}

void readTypedLine() {
  TypedLine& line = typedLine;
  line.length = 0;
  for (;;) {
    const char key = readKey();
    const unsigned char code = static_cast<unsigned char>(key);
    if (key == kKeyReturn) {
      writeLineEnd();
      break;
    }
    if (key == 0) {
      readKey();  // the scan code of an extended key: arrows and the like edit nothing
    } else if (key == kKeyBackspace) {
      if (line.length > 0) {
        --line.length;
        unechoCharacter();
      }
    } else if (key == kKeyEscape) {
      for (; line.length > 0; --line.length) unechoCharacter();
    } else if (code >= 32 && code <= 126 && line.length < kLineCapacity) {
      line.text[line.length++] = key;
      putCharacter(key);
    }
  }
  line.next = 0;
  line.pending = true;
}

bool isSeparator(char character) { return static_cast<unsigned char>(character) <= 32; }

// The next token: separators and line ends before it are skipped (an empty line reads
// the next one); it ends at a separator or at the end of the line.
int takeToken(char* out, int capacity) {
  TypedLine& line = typedLine;
  for (;;) {
    if (!line.pending) readTypedLine();
    while (line.next < line.length && isSeparator(line.text[line.next])) ++line.next;
    if (line.next < line.length) break;
    line.pending = false;  // past the line end
  }
  int length = 0;
  for (; line.next < line.length && !isSeparator(line.text[line.next]); ++line.next) {
    if (length < capacity - 1) out[length++] = line.text[line.next];
  }
  out[length] = '\0';
  return length;
}

}  // namespace

std::int32_t readInteger() {
  char token[kTokenSize];
  const int length = takeToken(token, kTokenSize);
  std::int32_t value = 0;
  if (!parseIntegerText(std::string_view(token, static_cast<std::size_t>(length)), value)) {
    ioErrorStop(kInvalidNumericFormat,
                "reading a number from the keyboard (invalid numeric format)");
  }
  return value;
}

int readNumberToken(char (&token)[kTokenSize]) { return takeToken(token, kTokenSize); }

void skipLine() {
  if (!typedLine.pending) readTypedLine();
  typedLine.pending = false;
}

// ---------------------------------------------------------------------------------------
// Arguments and date

namespace {
int storedCount = 0;
char** storedValues = nullptr;
}  // namespace

void setProgramArguments(int count, char** values) {
  storedCount = values ? count : 0;
  storedValues = values;
}

int argumentCount() { return storedCount > 1 ? storedCount - 1 : 0; }

const char* argument(int n) {
  if (n < 0 || n >= storedCount || storedValues[n] == nullptr) return "";
  return storedValues[n];
}

SystemDate getDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SystemDate{static_cast<std::uint16_t>(local.tm_year + 1900),
                    static_cast<std::uint16_t>(local.tm_mon + 1),
                    static_cast<std::uint16_t>(local.tm_mday),
                    static_cast<std::uint16_t>(local.tm_wday)};
}

// ---------------------------------------------------------------------------------------
// Ways out

namespace {

constexpr int kMaxCleanUps = 16;
CleanUp cleanUps[kMaxCleanUps];
int cleanUpCount = 0;
bool filesClosed = false;

EndOfInputHandler endOfInputHandler = nullptr;
bool inEndOfInputHandler = false;

// Each step runs once even when a step stops the program again: the second stop goes on
// with the steps that are left. Files come first so that nothing written is lost, then
// the clean-ups in reverse order of registration (the window closes there).
void closeFiles() {
  if (!filesClosed) {
    filesClosed = true;
    closeAllTextFiles();
  }
}

void runCleanUp() {
  closeFiles();
  while (cleanUpCount > 0) cleanUps[--cleanUpCount]();
}

StopInterceptor stopInterceptor = nullptr;

[[noreturn]] void endProcess(int exitCode) {
  // An end whose lines never reached the terminal (standard output on a full disk) is a
  // write error, at STOP as at Escape; a run-time error keeps its own number, the first
  // fault.
  const bool terminalFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  std::fflush(nullptr);
  if ((exitCode == 0 || exitCode == 1) && terminalFailed) {
    std::fputs("zorvane: standard output could not be written (disk write error)\n", stderr);
    exitCode = kDiskWriteError;
  }
  if (stopInterceptor != nullptr) {
    // The harness goes on with its next input: that one's stop must clean up again.
    filesClosed = false;
    inEndOfInputHandler = false;
    stopInterceptor(exitCode);
  }
  std::_Exit(exitCode);
}

struct ErrorName {
  int number;
  const char* name;
};

// The run-time error numbers and what each one tells the user.
constexpr ErrorName kErrorNames[] = {
    {kFileNotFound, "file not found"},
    {kPathNotFound, "path not found"},
    {kTooManyOpenFiles, "too many open files"},
    {kFileAccessDenied, "file access denied"},
    {kDiskReadError, "disk read error"},
    {kDiskWriteError, "disk write error"},
    {kFileNotOpen, "file not open"},
    {kFileNotOpenForInput, "file not open for input"},
    {kFileNotOpenForOutput, "file not open for output"},
    {kInvalidNumericFormat, "invalid numeric format"},
    {kDivisionByZero, "division by zero"},
    {kFloatingPointOverflow, "floating point overflow"},
};

}  // namespace

const char* runtimeErrorName(int errorNumber) {
  for (const ErrorName& entry : kErrorNames) {
    if (entry.number == errorNumber) return entry.name;
  }
  return "unknown error";
}

void registerCleanUp(CleanUp cleanUp) {
  if (cleanUp == nullptr) return;
  if (cleanUpCount == kMaxCleanUps) {
    // A clean-up that could not be kept would be skipped silently at the end.
    std::fputs("zorvane: too many clean-up steps registered\n", stderr);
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

void reportErrorsOnStandardError() { errorReportStream = stderr; }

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
  endProcess(errorNumber);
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
