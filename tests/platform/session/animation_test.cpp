// The --delay pause after every step the networks show.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/session/animation.h"
#include "platform/system/backend.h"

namespace {

struct RecordingBackend : Backend {
  std::vector<std::string>* calls;
  explicit RecordingBackend(std::vector<std::string>* log) : calls(log) {}
  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override { return true; }
  int nextKey() override { return -1; }
  void present() override { calls->push_back("present"); }
  void bell() override {}
  void pause(int milliseconds) override { calls->push_back("pause " + std::to_string(milliseconds)); }
};

TEST(AnimationTest, AStepIsShownAndPausedOnlyWithADelay) {
  std::vector<std::string> calls;
  installBackend(std::make_unique<RecordingBackend>(&calls));

  setAnimationDelay(0);
  animationStep();
  EXPECT_TRUE(calls.empty());

  setAnimationDelay(25);
  animationStep();
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "pause 25"}));
  setAnimationDelay(0);
}

TEST(AnimationTest, SpeedKeysStepThroughTheDelaysFromZeroTo1000) {
  struct Case {
    int delay, direction, expected;
  };
  const Case cases[] = {
      {0, +1, 1},     {1, +1, 2},     {5, +1, 10},  {7, +1, 10},  // a --delay between steps
      {500, +1, 1000}, {1000, +1, 1000}, {0, -1, 0}, {1, -1, 0},  {7, -1, 5},
      {10, -1, 5},    {1000, -1, 500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextAnimationDelay(c.delay, c.direction), c.expected)
        << c.delay << " ms, direction " << c.direction;
  }
}

// While paused the step waits; a step key lets exactly one step through, resuming lets
// all of them through. The backend's pause stands for the window's event wait, where
// the keys arrive.
TEST(AnimationTest, APausedStepWaitsForTheStepOrResumeKey) {
  struct Watcher : RecordingBackend {
    using RecordingBackend::RecordingBackend;
    int pausesBeforeKey = 0;
    void (*key)() = nullptr;
    void pause(int milliseconds) override {
      RecordingBackend::pause(milliseconds);
      if (--pausesBeforeKey == 0) key();
    }
  };
  std::vector<std::string> calls;
  auto owned = std::make_unique<Watcher>(&calls);
  Watcher& watcher = *owned;
  installBackend(std::move(owned));
  setAnimationDelay(0);
  setAnimationPaused(true);

  watcher.pausesBeforeKey = 3;
  watcher.key = stepAnimation;
  animationStep();
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "pause 20", "pause 20", "pause 20"}));
  EXPECT_TRUE(animationPaused());  // one step, then paused again

  calls.clear();
  watcher.pausesBeforeKey = 2;
  watcher.key = [] { setAnimationPaused(false); };
  animationStep();
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "pause 20", "pause 20"}));
  EXPECT_FALSE(animationPaused());

  calls.clear();
  stepAnimation();  // a step key while running changes nothing
  animationStep();
  EXPECT_TRUE(calls.empty());
}

TEST(AnimationTest, TheDefaultPauseWaitsAboutAsLongAsAsked) {
  struct Idle : RecordingBackend {
    using RecordingBackend::RecordingBackend;
    int ticks = 0;
    void tick() override { ++ticks; }
  };
  std::vector<std::string> calls;
  Idle idle(&calls);
  const auto start = std::chrono::steady_clock::now();
  idle.Backend::pause(20);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
  EXPECT_LT(waited, std::chrono::milliseconds(500));
  EXPECT_GT(idle.ticks, 0);  // window events are still taken while it waits
}

// The watcher's commands, as the window's keys F5 to F9 and the page's buttons give them.
TEST(AnimationTest, TheWatchersCommandsPaceTheDisplay) {
  setAnimationDelay(5);
  setAnimationPaused(false);
  struct Step {
    ViewerCommand command;
    int delay;
    bool paused;
  };
  const Step steps[] = {
      {ViewerCommand::kFaster, 2, false},   {ViewerCommand::kSlower, 5, false},
      {ViewerCommand::kSlower, 10, false},  {ViewerCommand::kPauseOrResume, 10, true},
      {ViewerCommand::kFullSpeed, 0, true}, {ViewerCommand::kPauseOrResume, 0, false},
  };
  for (const Step& step : steps) {
    applyViewerCommand(step.command);
    EXPECT_EQ(animationDelay(), step.delay);
    EXPECT_EQ(animationPaused(), step.paused);
  }
}

}  // namespace
