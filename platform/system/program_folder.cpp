// The running program's folder, from the link the system keeps to its file.
#include "platform/system/program_folder.h"

#include <limits.h>
#include <unistd.h>

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}
