// The backend in use.
#include "platform/system/backend.h"

#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace {

std::unique_ptr<Backend>& installedBackend() {
  static std::unique_ptr<Backend> installed;
  return installed;
}

std::string& settingsInForce() {
  static std::string settings;
  return settings;
}

}  // namespace

void reportParameterSettings(const std::string& settings) { settingsInForce() = settings; }
const std::string& parameterSettings() { return settingsInForce(); }

// The backend held before is destroyed here, so a reference taken earlier from backend() must not
// be used afterwards.
void installBackend(std::unique_ptr<Backend> newBackend) {
  installedBackend() = std::move(newBackend);
}

Backend& backend() {
  std::unique_ptr<Backend>& installed = installedBackend();
  // A program (or a test) that never chose one reads its keys from standard input.
  if (!installed) installed = makeHeadlessBackend();
  return *installed;
}

// Sleeps in steps of 1 ms with a tick before each, so an override of tick runs during the wait;
// zero or less returns without a tick.
void Backend::pause(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}


std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  // Keeps everything up to the last slash: "/opt/x/prog" gives "/opt/x/". With no slash, npos + 1
  // wraps to 0 and the result is empty.
  return program.substr(0, program.rfind('/') + 1);
}
