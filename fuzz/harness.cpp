// The scratch directory, the intercepted stops and the fault report of the fuzz targets.
#include "fuzz/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/system/console.h"
#include "platform/system/ways_out.h"

namespace {

// Static storage starts zeroed, so an empty name means that no directory has been set up and there
// is nothing to remove.
char scratchDirectory[4096];

// Moves out of the directory before deleting it; errors go into a code that nobody reads, so
// cleaning up never hides the fault being reported.
void removeScratchDirectory() {
  if (scratchDirectory[0] == '\0') return;
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
  std::filesystem::remove_all(scratchDirectory, ignored);
}

void throwStop(int exitCode) { throw HarnessStop{exitCode}; }

}  // namespace

void startHarness(const char* targetName) {
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || base[0] == '\0') base = "/tmp";
  std::snprintf(scratchDirectory, sizeof scratchDirectory, "%s/zorvane-fuzz-%s-XXXXXX", base,
                targetName);
  // mkdtemp replaces the six X's in the buffer itself, so from here on it holds the real name that
  // the removal needs.
  if (::mkdtemp(scratchDirectory) == nullptr || ::chdir(scratchDirectory) != 0) {
    std::perror("zorvane fuzz: scratch directory");
    std::exit(1);
  }
  std::atexit(removeScratchDirectory);
  setStopInterceptor(throwStop);
}

// Truncating matters because the name is reused for each input: 10 bytes written after 50 must
// leave no old tail of 40.
void writeInputFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) harnessFault("cannot create %s", name);
  // One write may take fewer bytes than asked, so the loop resumes at `done`; size 0 skips it and
  // leaves an empty file.
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put <= 0) harnessFault("cannot write %s", name);
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

std::string readScratchFile(const char* name) {
  std::string bytes;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) harnessFault("cannot open %s", name);
  char block[8192];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void harnessFault(const char* format, ...) {
  std::fputs("zorvane fuzz: ", stderr);
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  // The fuzzer ends the process without running the exit handlers.
  removeScratchDirectory();
  std::abort();
}
