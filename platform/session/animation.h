// Animation pacing: how the networks' display is slowed, paused and stepped.
#pragma once

// --delay: the networks' display pauses this long after each cycle of Network 1 and each
// step of Network 2, so that a Run can be watched; 0 runs at full speed.
void setAnimationDelay(int milliseconds);
int animationDelay();
// The next delay of the window's speed keys, slower (+1) or faster (-1), from 0 to 1000.
int nextAnimationDelay(int milliseconds, int direction);
// Paused, the display stops after the step just drawn until it is resumed or stepped.
void setAnimationPaused(bool paused);
bool animationPaused();
void stepAnimation();  // while paused: one more step
// Shows the step just drawn and pauses (nothing when the delay is 0 and not paused).
void animationStep();

// The commands of the one who watches a Run: the window's keys F5 to F9, in this order,
// and the page's buttons.
enum class ViewerCommand { kPauseOrResume, kStep, kSlower, kFaster, kFullSpeed };
constexpr int kViewerCommandCount = 5;
void applyViewerCommand(ViewerCommand command);
