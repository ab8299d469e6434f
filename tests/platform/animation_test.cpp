// The --delay pause after every step the networks show.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

// Checks the pause between animation steps against a backend that opens no display and writes each
// present and pause into a vector owned by the test. The first test installs it and reads the log;
// the second calls the base class pause directly and times it.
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
  // The delay outlives the test body, so it goes back to 0 for whatever runs next.
  setAnimationDelay(0);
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
  // The qualified name skips the override above, which would log and return at once; tick() is
  // still dispatched to Idle.
  idle.Backend::pause(20);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
  EXPECT_LT(waited, std::chrono::milliseconds(500));
  EXPECT_GT(idle.ticks, 0);  // window events are still taken while it waits
}

}  // namespace
