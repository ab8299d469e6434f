// Animation pacing: the delay after each step the networks show, pausing and stepping.
#include "platform/session/animation.h"

#include "platform/session/gif_recording.h"
#include "platform/system/backend.h"

namespace {

int delayMilliseconds = 0;
bool paused = false;
bool stepWanted = false;

// The speed keys' delays: about doubling, so that a few presses cover the range.
constexpr int kDelaySteps[] = {0, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr int kDelayStepCount = sizeof kDelaySteps / sizeof kDelaySteps[0];
// A paused program looks for the keys that resume or step it this often.
constexpr int kPausedPollMilliseconds = 20;

}  // namespace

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
  // A window closed while the step was drawn ends the program here.
  backend().stepShown();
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

void applyViewerCommand(ViewerCommand command) {
  switch (command) {
    case ViewerCommand::kPauseOrResume:
      setAnimationPaused(!paused);
      break;
    case ViewerCommand::kStep:
      stepAnimation();
      break;
    case ViewerCommand::kSlower:
      setAnimationDelay(nextAnimationDelay(delayMilliseconds, +1));
      break;
    case ViewerCommand::kFaster:
      setAnimationDelay(nextAnimationDelay(delayMilliseconds, -1));
      break;
    case ViewerCommand::kFullSpeed:
      setAnimationDelay(0);
      break;
  }
}
