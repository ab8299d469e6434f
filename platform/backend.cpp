// The backend in use, the batch flag and the standard 16-colour palette.
#include "platform/backend.h"

#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

#include "platform/gif_recording.h"

namespace {

std::unique_ptr<Backend>& installedBackend() {
  static std::unique_ptr<Backend> installed;
  return installed;
}

bool batchRun = false;
int delayMilliseconds = 0;
bool paused = false;
bool stepWanted = false;

// The speed keys' delays: about doubling, so that a few presses cover the range.
constexpr int kDelaySteps[] = {0, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr int kDelayStepCount = sizeof kDelaySteps / sizeof kDelaySteps[0];
// A paused program looks for the keys that resume or step it this often.
constexpr int kPausedPollMilliseconds = 20;

}  // namespace

void installBackend(std::unique_ptr<Backend> newBackend) {
  installedBackend() = std::move(newBackend);
}

Backend& backend() {
  std::unique_ptr<Backend>& installed = installedBackend();
  // A program (or a test) that never chose one reads its keys from standard input.
  if (!installed) installed = makeHeadlessBackend();
  return *installed;
}

void Backend::pause(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void setAnimationDelay(int milliseconds) { delayMilliseconds = milliseconds; }
int animationDelay() { return delayMilliseconds; }

int nextAnimationDelay(int milliseconds, int direction) {
  if (direction > 0) {
    for (const int step : kDelaySteps) {
      if (step > milliseconds) return step;
    }
    return kDelaySteps[kDelayStepCount - 1];
  }
  for (int i = kDelayStepCount - 1; i >= 0; --i) {
    if (kDelaySteps[i] < milliseconds) return kDelaySteps[i];
  }
  return 0;
}

void setAnimationPaused(bool on) {
  paused = on;
  stepWanted = false;
}
bool animationPaused() { return paused; }
void stepAnimation() { stepWanted = paused; }

void animationStep() {
  gifAnimationStep();
  if (paused) {
    backend().present();
    while (paused && !stepWanted) backend().pause(kPausedPollMilliseconds);
    stepWanted = false;
    return;
  }
  if (delayMilliseconds <= 0) return;
  backend().present();
  backend().pause(delayMilliseconds);
}

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

void setBatchMode(bool on) { batchRun = on; }
bool batchMode() { return batchRun; }

// The 16 colours of the classic colour adapter. The palette is applied only when a picture
// is shown or saved; everything that draws works with the colour numbers.
const unsigned int kPalette[16] = {
    0x000000,  //  0 black
    0x0000AA,  //  1 blue
    0x00AA00,  //  2 green
    0x00AAAA,  //  3 cyan
    0xAA0000,  //  4 red
    0xAA00AA,  //  5 magenta
    0xAA5500,  //  6 brown (dark yellow with the green halved)
    0xAAAAAA,  //  7 light grey
    0x555555,  //  8 dark grey
    0x5555FF,  //  9 light blue
    0x55FF55,  // 10 light green
    0x55FFFF,  // 11 light cyan
    0xFF5555,  // 12 light red
    0xFF55FF,  // 13 light magenta
    0xFFFF55,  // 14 yellow
    0xFFFFFF,  // 15 white
};
