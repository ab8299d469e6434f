/*
 * Hands each key byte to the open file on its own, and after the first failed write drops later
 * keys until startKeyRecording opens another file.
 */
#include "platform/session/key_recording.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/system/file_operations.h"
#include "platform/system/ways_out.h"

namespace {

int recordingFd = -1;
const char* recordingPath = "";
bool failed = false;

}  // namespace

bool startKeyRecording(const std::string& path, std::string& error) {
  static std::string kept;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // The earlier recording is closed only once the new file is open, so a failed start leaves it
  // running.
  if (recordingFd >= 0) ::close(recordingFd);
  recordingFd = fd;
  // recordingPath points into this static copy, because recordKey may need the name after the
  // caller's string is gone.
  kept = path;
  recordingPath = kept.c_str();
  failed = false;
  return true;
}

void recordKey(char key) {
  if (recordingFd < 0 || failed) return;
  const ssize_t written = writeSome(recordingFd, &key, 1);
  if (written == 1) return;
  // The session goes on; the recording says once that it is incomplete, and the process
  // ends with a failure.
  failed = true;
  std::fprintf(stderr, "%s: the recording %s could not be written (%s)\n", programName(),
               recordingPath, written < 0 ? std::strerror(errno) : "nothing written");
  noteSessionFileFailed();
}
