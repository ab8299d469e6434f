// The keyboard, the 80 x 25 text console, the program's arguments, the date and the ways
// the process stops. Keys and pictures come from the backend (backend.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/decimal.h"

// Keyboard. An extended key arrives as 0 and then its scan code.
constexpr char kKeyReturn = 13;
constexpr char kKeyEscape = 27;
constexpr char kKeyBackspace = 8;
constexpr int kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr int kScanHome = 71, kScanEnd = 79, kScanPageUp = 73, kScanPageDown = 81;
constexpr int kScanInsert = 82, kScanDelete = 83, kScanF1 = 59;  // F2..F10 follow F1

bool keyPressed();  // a key waits; does not take it
char readKey();     // waits for a key; no echo

// Text console.
void clearScreen();
void gotoXY(int column, int row);  // both from 1
void setTextColour(int colour);
void writeText(std::string_view text, int width = 0);
void writeText(const char* text, int width = 0);
void writeText(char character, int width = 0);  // character 7 rings the bell
void writeText(long long value, int width = 0);
void writeText(int value, int width = 0);
void writeText(const DecimalExpansion& value, int width, int decimals);
void writeLineEnd();

// Reading numbers from the typed line (echoed at the cursor; Backspace removes a
// character, Escape the whole line, Return ends it). Anything that is not a number stops
// the program with run-time error 106.
std::int32_t readInteger();
// The next blank-separated token of the typed lines, for the Real readers of the core.
// Returns its length (at most kTokenSize - 1; a longer token is cut).
constexpr int kTokenSize = 128;
int readNumberToken(char (&token)[kTokenSize]);
void skipLine();

// Arguments left after our own -- options.
void setProgramArguments(int count, char** values);
int argumentCount();
const char* argument(int n);  // n from 1

struct SystemDate {
  std::uint16_t year, month, day, dayOfWeek;
};
SystemDate getDate();

// Ways out. Every one runs the registered clean-up once (files flushed and closed, the
// window closed) before the process ends.
using CleanUp = void (*)();
void registerCleanUp(CleanUp cleanUp);
[[noreturn]] void stopProgram(int exitCode);
// "Runtime error N at LOCATION." and exit code N.
[[noreturn]] void ioErrorStop(int errorNumber, std::string_view location);
// The report goes to standard error instead of standard output: for the tools whose
// standard output is a file being made.
void reportErrorsOnStandardError();

// For test harnesses that must outlive a stop (the fuzz targets): when set, stopProgram
// and ioErrorStop run the clean-up and write the report as usual, then call the
// interceptor instead of ending the process. It throws the harness's own exception;
// should it return, the process ends as usual. In that mode the once-only guards of the
// clean-up and of the end of input are re-armed before the call, so the next stop cleans
// up again; clean-ups registered before are used up and must be registered anew. Null
// (the default) ends the process as always.
using StopInterceptor = void (*)(int exitCode);
void setStopInterceptor(StopInterceptor interceptor);

// Where the headless key input has ended: the program ends there as Escape at a key wait
// does. The screens install the handler.
using EndOfInputHandler = void (*)();
void setEndOfInputHandler(EndOfInputHandler handler);
// The key input has ended (or the window was closed): runs the handler, which does not
// return (without one: stopProgram(1)).
[[noreturn]] void endOfInput();

// Error numbers of the run-time error report.
enum RuntimeError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kInvalidNumericFormat = 106,
  kDivisionByZero = 200,
  kFloatingPointOverflow = 205,
};

// A hint for the user below the run-time error report in a window's box (never on the
// terminal): the hook fills `note` for an error it knows more about. Installed by the
// program's top layer.
using EndMessageNote = void (*)(int errorNumber, std::string& note);
void setEndMessageNote(EndMessageNote note);

// The short name of an error number, for the LOCATION of a report ("file not found");
// "unknown error" for a number without one.
const char* runtimeErrorName(int errorNumber);
