// Where the Run is, as the window title, the page and the batch progress line tell it.
#include "platform/session/run_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how a run's position is put into words and how the stored report changes. The table tests
// hand a RunProgress to describeRunProgress, or a pointer to one inside a WindowTitle to
// composeWindowTitle, and compare the text left in a local buffer. The last test works on shared
// state instead: reportRunProgress replaces the stored report and calls the listener, while
// reportNetwork1Cycle alters just its cycle. That test therefore takes its listener off and
// reports an empty progress before it ends.
TEST(RunProgressTest, DescribesEveryPass) {
  struct Case {
    RunProgress progress;
    const char* expected;
  };
  // The pattern and its total come before the epoch and its total, although the text names the
  // epoch first. Pattern 0 of Network 1 reads as opening the files.
  const Case cases[] = {
      {{}, ""},
      {{RunPass::kNetwork1, 0, 8, 0, 0}, "Network 1, opening the files"},
      {{RunPass::kNetwork1, 3, 8, 0, 0}, "Network 1, pattern 3 of 8"},
      {{RunPass::kNetwork2, 8, 8, 2, 5}, "Network 2, epoch 2 of 5, pattern 8 of 8"},
      {{RunPass::kTest, 32767, 32767, 0, 0}, "test, pattern 32767 of 32767"},
  };
  for (const Case& c : cases) {
    char text[80];
    describeRunProgress(c.progress, text, sizeof text);
    EXPECT_EQ(std::string(text), c.expected);
  }
}

// The cycle only in the page's words, only in Network 1's pass and once one is done.
TEST(RunProgressTest, NamesNetwork1sCycleWhenAskedTo) {
  struct Case {
    RunProgress progress;
    bool withCycle;
    const char* expected;
  };
  // The last row is the longest text here, 55 characters, so it fits the 80-byte buffer with its
  // terminator.
  const Case cases[] = {
      {{RunPass::kNetwork1, 3, 8, 0, 0, 37, 150}, true, "Network 1, pattern 3 of 8, cycle 37 of 150"},
      {{RunPass::kNetwork1, 3, 8, 0, 0, 37, 150}, false, "Network 1, pattern 3 of 8"},
      {{RunPass::kNetwork1, 3, 8, 0, 0, 0, 150}, true, "Network 1, pattern 3 of 8"},
      {{RunPass::kNetwork1, 0, 8, 0, 0, 0, 150}, true, "Network 1, opening the files"},
      {{RunPass::kTest, 3, 8, 0, 0, 37, 150}, true, "test, pattern 3 of 8"},
      {{RunPass::kNetwork1, 32767, 32767, 0, 0, 32767, 32767}, true,
       "Network 1, pattern 32767 of 32767, cycle 32767 of 32767"},
  };
  for (const Case& c : cases) {
    char text[80];
    describeRunProgress(c.progress, text, sizeof text, c.withCycle);
    EXPECT_EQ(std::string(text), c.expected);
  }
  const RunProgress cycle37{RunPass::kNetwork1, 3, 8, 0, 0, 37, 150};
  WindowTitle page{"zorvane", &cycle37, 0, false, false, ""};
  page.withCycle = true;
  char title[160];
  composeWindowTitle(page, title, sizeof title);
  EXPECT_EQ(std::string(title), "zorvane - Network 1, pattern 3 of 8, cycle 37 of 150 - full speed");
}

// Twelve bytes hold 11 characters and the terminator, and "Network 2, " with its trailing space is
// exactly 11.
TEST(RunProgressTest, AShortBufferKeepsTheStartAndItsEnd) {
  char text[12];
  describeRunProgress({RunPass::kNetwork2, 1, 8, 1, 5}, text, sizeof text);
  EXPECT_EQ(std::string(text), "Network 2, ");
}

TEST(RunProgressTest, TheWindowTitleSaysWhereTheRunIsAndWhetherItWaits) {
  const RunProgress pattern3{RunPass::kNetwork1, 3, 8, 0, 0};
  const RunProgress none{};
  struct Case {
    WindowTitle title;
    const char* expected;
  };
  // Delay 0 reads as full speed, and an empty progress or a null pointer drops that part. A notice
  // replaces everything after the name, even the paused and key-wait words.
  const Case cases[] = {
      {{"zorvane", &pattern3, 5, true, false, ""}, "zorvane - Network 1, pattern 3 of 8 - 5 ms - paused"},
      {{"zorvane", &pattern3, 0, false, true, ""}, "zorvane - Network 1, pattern 3 of 8 - full speed - press a key"},
      {{"zorvane48", &none, 0, false, true, ""}, "zorvane48 - full speed - press a key"},
      {{"zorvane", nullptr, 20, false, false, nullptr}, "zorvane - 20 ms"},
      {{"zorvane", &pattern3, 5, true, true, "saved zorvane-0003.png"}, "zorvane - saved zorvane-0003.png"},
  };
  for (const Case& c : cases) {
    char text[160];
    composeWindowTitle(c.title, text, sizeof text);
    EXPECT_EQ(std::string(text), c.expected);
  }
}

TEST(RunProgressTest, TheListenerHearsEveryReportAndReadsIt) {
  static int heard;
  static int lastPattern;
  // The lambda captures nothing and so needs statics, which keep their values if the test is
  // repeated in one process.
  heard = lastPattern = 0;
  setRunProgressListener([] {
    ++heard;
    lastPattern = runProgress().pattern;
  });
  reportRunProgress({RunPass::kNetwork1, 1, 2, 0, 0});
  reportRunProgress({RunPass::kNetwork1, 2, 2, 0, 0});
  // A cycle changes the report in place and is not told: it comes 150 times a pattern.
  reportNetwork1Cycle(37);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(runProgress().cycle, 37);
  EXPECT_EQ(runProgress().pattern, 2);
  setRunProgressListener(nullptr);
  // With no listener the report is still stored, and it replaces the old one whole: cycle 37
  // becomes 0.
  reportRunProgress({});
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(lastPattern, 2);
  EXPECT_EQ(runProgress().cycle, 0);
  EXPECT_EQ(runProgress().pass, RunPass::kNone);
}

}  // namespace
