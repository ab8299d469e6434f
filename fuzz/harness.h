// What every fuzz target shares: a scratch directory of its own as the current directory,
// stops of the program that come back as an exception, input bytes written as a file,
// and the fault report that ends a run as a crash the fuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Thrown in place of ending the process when the program stops (stopProgram,
// ioErrorStop, the end of the key input); the target catches it.
struct HarnessStop {
  int exitCode;
};

// Once per process, from LLVMFuzzerInitialize: a fresh directory under $TMPDIR (or /tmp)
// becomes the current directory and is removed at exit, and every stop of the program
// throws HarnessStop. The fuzzer's own paths must be absolute (fuzz/run-all gives them so).
void startHarness(const char* targetName);

// The bytes as the file `name` of the scratch directory (created or truncated).
void writeInputFile(const char* name, const std::uint8_t* data, std::size_t size);
// A whole file of the scratch directory.
std::string readScratchFile(const char* name);

// A broken invariant: the report on standard error, the scratch directory removed, then
// abort (the fuzzer keeps the input as a crash).
[[noreturn]] void harnessFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define FUZZ_CHECK(condition, ...) \
  do {                             \
    if (!(condition)) {            \
      harnessFault(__VA_ARGS__);   \
    }                              \
  } while (false)
