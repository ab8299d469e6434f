// The ways the process ends. Every one runs the clean-up once before the process ends:
// first the files being written are flushed and closed, then the registered clean-ups.
#pragma once

#include <string>
#include <string_view>

using CleanUp = void (*)();
void registerCleanUp(CleanUp cleanUp);
[[noreturn]] void stopProgram(int exitCode);
// "Runtime error N at LOCATION." and exit code N.
[[noreturn]] void ioErrorStop(int errorNumber, std::string_view location);
// For the tools around the Run: the report goes to standard error instead of standard
// output, and a run-time error, or standard output that could not be written, ends the
// process with exit code 1 (a problem with a file) instead of its number.
void reportErrorsAsTool();
// A file the session keeps beside the Run (its animated picture, its recording) could not
// be written: it has said so, and an end that would exit with 0 exits with 1.
void noteSessionFileFailed();
// Standard output checked once more when the process returns from main: a write that
// failed there (a full disk) is said on standard error and the exit code becomes 1.
void checkStandardOutputAtExit();
// A tool that named its own standard output's failure: the check on the way out says
// nothing more of it.
void noteStandardOutputFailureTold();

// A hint for the user below the run-time error report in a window's box (never on the
// terminal): the hook fills `note` for an error it knows more about. Installed by the
// program's top layer.
using EndMessageNote = void (*)(int errorNumber, std::string& note);
void setEndMessageNote(EndMessageNote note);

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

// The first step of every way out, so that nothing written is lost: the text files
// install it when they open their first file.
void setFileCloser(CleanUp closeFiles);

// The program that ends, at the start of the messages of the ways out ("zorvane48: ...").
void setProgramName(const char* name);
const char* programName();
