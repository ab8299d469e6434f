// The pieces of the summary, the report and the sweep that the end-to-end test cannot
// reach case by case: the sweep's values and command lines, the heat map's colours, the
// report's base64, weight colours, weight dump reading and what disagrees with the Run.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/sweep_grid.h"
#include "app/sweep_heat_map.h"
#include "app/sweep_plan.h"
#include "app/recorded_options.h"
#include "app/run_agreement.h"
#include "app/run_report.h"
#include "core/network_state.h"
#include "platform/picture/palette.h"

namespace {

// The range holds its numbers as text, because the number of decimals typed decides how the values
// are written.
struct ValuesCase {
  SweepRange range;
  std::vector<std::string> values;  // empty: refused
};

TEST(SweepTest, ValuesRunFromFromToToInStepsWrittenWithTheirDecimals) {
  const ValuesCase cases[] = {
      {{"learningRate", "0.005", "0.02", "0.005"}, {"0.005", "0.010", "0.015", "0.020"}},
      {{"learningRate", "0.1", "0.35", "0.1"}, {"0.10", "0.20", "0.30"}},  // TO not met exactly
      {{"net1Cycles", "60", "150", "45"}, {"60", "105", "150"}},
      {{"neighbourX", "3", "0", "-1"}, {"3", "2", "1", "0"}},
      {{"inhibition", "-0.5", "0.5", "0.5"}, {"-0.5", "0.0", "0.5"}},
      {{"maxRandom", "0.9", "0.9", "1"}, {"0.9"}},
      {{"net1Cycles", "1", "2", "0.5"}, {}},    // an integer parameter
      {{"learningRate", "1", "2", "0"}, {}},    // no step
      {{"learningRate", "2", "1", "0.5"}, {}},  // away from TO
      {{"learningRate", "1e-3", "1", "1"}, {}},
      {{"learningRate", "0", "1", "0.00001"}, {}},  // too many Runs
      {{"learningRate", "9999999999", "9999999999", "0.000000001"}, {}},  // beyond a long long scaled
      {{"learningRate", "0.1", "0.2", "0.0000000001"}, {}},  // a tenth decimal
      {{"patternCount", "1", "40000", "1"}, {}},    // beyond 16 bits
      {{"neighbourX", "-32769", "0", "1"}, {}},
      {{"neighbourX", "32767", "32767", "1"}, {"32767"}},
      {{"learningRate", "0", "1", "-0.5"}, {}},    // the wrong sign
      {{"learningRate", "1e999", "1", "1"}, {}},  // beyond the real type
      {{"nothing", "1", "2", "1"}, {}},
  };
  for (const ValuesCase& c : cases) {
    std::vector<std::string> values;
    std::string error;
    const bool accepted = sweepValues(c.range, values, error);
    const std::string label = c.range.name + "=" + c.range.from + ":" + c.range.to + ":" + c.range.step;
    EXPECT_EQ(accepted, !c.values.empty()) << label << ": " << error;
    if (accepted) {
      EXPECT_EQ(values, c.values) << label;
    } else {
      EXPECT_NE(error.find(label), std::string::npos) << error;
    }
  }
  setDefaults();
}

// The last name changes fastest, as in nested loops with the first name outermost: 2 values times
// 3 values give 6 rows. A single name gives one row per value.
TEST(SweepTest, TheGridChangesTheFirstNameSlowest) {
  const std::vector<std::vector<std::string>> grid = sweepGrid({{"a", "b"}, {"1", "2", "3"}});
  const std::vector<std::vector<std::string>> expected = {{"a", "1"}, {"a", "2"}, {"a", "3"},
                                                          {"b", "1"}, {"b", "2"}, {"b", "3"}};
  EXPECT_EQ(grid, expected);
  EXPECT_EQ(sweepGrid({{"x"}}), (std::vector<std::vector<std::string>>{{"x"}}));
}

// An empty word needs '' or the shell would drop it. A single quote cannot stand inside single
// quotes, so it's becomes 'it', an escaped quote and 's' joined without blanks.
TEST(SweepTest, ShellQuotingLeavesPlainWordsAndQuotesTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"--set", "--set"},
      {"learningRate=0.005", "learningRate=0.005"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"$(rm)", "'$(rm)'"},
      {"x;y", "'x;y'"},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(shellQuoted(word), quoted) << word;
}

SweepRun madeRun(int classes, int inClass, int exitCode = 0) {
  SweepRun r;
  r.exitCode = exitCode;
  r.summarised = exitCode == 0;
  r.summary.training.resize(8);
  r.summary.test.resize(8);
  r.summary.classes = classes;
  r.summary.testInClass = inClass;
  return r;
}

// The score needs both figures: 3 classes for 8 letters with every copy in its class is
// below 8 classes with 5 copies in theirs.
TEST(SweepTest, TheHeatMapsScoreNeverRanksACollapseAboveKeepingPatternsApart) {
  EXPECT_LT(sweepScoreLevel(madeRun(3, 8).summary), sweepScoreLevel(madeRun(8, 5).summary));
  EXPECT_LE(sweepScoreLevel(madeRun(1, 8).summary), sweepScoreLevel(madeRun(8, 2).summary));  // never above
  EXPECT_EQ(sweepScoreLevel(madeRun(8, 0).summary), 0);
  EXPECT_EQ(sweepScoreLevel(madeRun(8, 8).summary), 5);
  EXPECT_EQ(sweepScoreLevel(RunSummary{}), 0);  // a Run of no patterns
}

// A sweep of two names: a collapse, a fair Run, the best one and a failed one, each in
// its colour of the ramp.
TEST(SweepTest, TheHeatMapColoursEachRunByItsScore) {
  const std::vector<SweepRun> runs = {madeRun(3, 8), madeRun(8, 5), madeRun(8, 8), madeRun(0, 0, 1)};
  HeatMap map;
  std::string error;
  ASSERT_TRUE(drawSweepHeatMap({"learningRate", "neighbourY"}, {{"0.1", "0.2"}, {"1", "2"}}, runs, map, error))
      << error;
  ASSERT_LE(map.width, 640);
  ASSERT_EQ(map.pixels.size(), static_cast<std::size_t>(map.width) * map.height);
  int count[16] = {};
  for (const unsigned char pixel : map.pixels) ++count[pixel];
  EXPECT_GT(count[6], 300) << "brown: the collapse";
  EXPECT_GT(count[14], 300) << "yellow: 8 classes, 5 in class";
  EXPECT_GT(count[10], 300) << "light green: all";
  EXPECT_GT(count[8], 300) << "dark grey: the Run failed";

  const std::vector<std::string> many(300, "1");
  EXPECT_FALSE(drawSweepHeatMap({"a", "b"}, {many, {"1"}}, std::vector<SweepRun>(300), map, error));
}

// Tails of 1 and 2 bytes are padded with two and one "=". The bytes ff 00 80 split into the 6-bit
// groups 63, 48, 2 and 0, which are "/wCA"; their string is given its length because it contains a
// zero byte.
TEST(ReportTest, Base64OfEveryLengthOfTail) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
      {std::string("\xff\x00\x80", 3), "/wCA"},
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(base64(std::vector<unsigned char>(text.begin(), text.end())), encoded) << encoded;
  }
}

// Lighter is larger: along the scale each colour is at least as light as the one before.
TEST(ReportTest, WeightColoursGrowLighterFromBlackToWhite) {
  auto lightness = [](int colour) {
    const unsigned rgb = kPalette[colour];
    return 299 * (rgb >> 16) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF);
  };
  EXPECT_EQ(weightColour(0, 128), 0);
  EXPECT_EQ(weightColour(-5, 128), 0);
  EXPECT_EQ(weightColour(128, 128), 15);
  EXPECT_EQ(weightColour(5, 0), 0);  // no weight above nothing
  int colours = 1;
  for (long long weight = 1; weight <= 1000; ++weight) {
    const int before = weightColour(weight - 1, 1000), now = weightColour(weight, 1000);
    EXPECT_GE(lightness(now), lightness(before)) << weight;
    colours += now != before ? 1 : 0;
  }
  EXPECT_GE(colours, 5) << "a scale of a few steps";
}

// The Run's files against the pattern files and the options: each disagreement one sentence.
TEST(ReportTest, WhatDisagreesWithTheRunIsNamed) {
  char folder[] = "/tmp/zorvane-agreement-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder), 0);
  const std::string grid = "10000000\r\n01000000\r\n00100000\r\n00010000\r\n00001000\r\n00000100\r\n00000010\r\n00000001\r\n";
  auto put = [](const char* name, const std::string& text) {
    std::FILE* file = std::fopen(name, "wb");
    std::fputs(text.c_str(), file);
    std::fclose(file);
  };
  auto age = [](const char* name, int seconds) {  // made `seconds` before now
    const timeval when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimes(name, when);
  };
  put("anninn1.dat", grid + grid);
  put("anntest1.dat", grid + grid);
  age("anninn1.dat", 120);
  age("anntest1.dat", 120);
  put("annhid1.dat", grid + grid);
  put("annhid2.dat", grid + grid);
  EXPECT_EQ(runDisagreements(2, 2, 2), std::vector<std::string>{});

  const std::vector<std::string> count = runDisagreements(2, 2, 3);
  ASSERT_EQ(count.size(), 1u);
  EXPECT_NE(count[0].find("say Number of Input patterns 3, but the Run's files hold 2 patterns"), std::string::npos) << count[0];

  put("anninn1.dat", grid);  // imported again after the Run, and one pattern now
  age("annhid1.dat", 60);
  unlink("anntest1.dat");
  const std::vector<std::string> changed = runDisagreements(2, 2, 2);
  ASSERT_EQ(changed.size(), 3u) << ::testing::PrintToString(changed);
  EXPECT_EQ(changed[0], "anninn1.dat holds 1 pattern, fewer than the 2 the Run read (annhid1.dat): the others are drawn empty.");
  EXPECT_EQ(changed[1].find("anninn1.dat was changed at "), 0u) << changed[1];
  EXPECT_NE(changed[1].find(" UTC, after the Run wrote annhid1.dat at "), std::string::npos) << changed[1];
  EXPECT_EQ(changed[2], "anntest1.dat cannot be read: its patterns are drawn empty.");
  ASSERT_EQ(chdir(here), 0);
  std::system((std::string("rm -rf ") + folder).c_str());
}

TEST(ReportTest, AWeightDumpReadsInThousandthsWithTheMissingValuesZero) {
  // mkstemp writes the real name over the X's, so this has to be an array that can be changed; the
  // same path serves the rest of the test.
  char path[] = "/tmp/zorvane-weights-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "Last weights\r\n0.128 0.042\r\n-1.500 7 ";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  std::vector<long long> weights;
  std::string reason;
  ASSERT_TRUE(readWeightDump(path, weights, reason)) << reason;
  // The file holds just four numbers, yet the result has its full 4096 entries with zeros after
  // the fourth. A number without decimals is scaled as well: 7 becomes 7000.
  ASSERT_EQ(weights.size(), 4096u);
  EXPECT_EQ(weights[0], 128);
  EXPECT_EQ(weights[1], 42);
  EXPECT_EQ(weights[2], -1500);
  EXPECT_EQ(weights[3], 7000);
  EXPECT_EQ(weights[4], 0);

  std::FILE* bad = std::fopen(path, "wb");
  std::fputs("Last weights\r\n0.128 x.1 ", bad);
  std::fclose(bad);
  EXPECT_FALSE(readWeightDump(path, weights, reason));
  EXPECT_NE(reason.find("\"x.1\" is not a weight"), std::string::npos) << reason;
  unlink(path);
  // The file is gone by now, so this is the case of a dump that cannot be opened.
  EXPECT_FALSE(readWeightDump(path, weights, reason));
}

TEST(RecordedOptionsTest, TheSettingsTheEditorAndTheArgumentsAreKeptOnePerLine) {
  CommandLine cli;
  cli.settings = {{"patternCount", "8"}, {"learningRate", "0.005"}};
  cli.window.scale = 3;  // the replay chooses its own window
  cli.recordFile = "keys";
  // The window's scale and the record file leave no trace, and without arguments there is no "--"
  // either.
  EXPECT_EQ(recordedOptions(cli), (std::vector<std::string>{"--set=patternCount=8", "--set=learningRate=0.005"}));
  cli.tool.tool = PatternTool::kEdit;
  cli.tool.file = "my file.dat";
  char program[] = "zorvane", high[] = "/H";
  cli.arguments = {program, high};
  // The program's own name is left out, and "--" goes before the remaining arguments so that they
  // are read back as arguments. An option and its value share one entry, joined by "=", so the
  // blank in the file name needs no quoting.
  EXPECT_EQ(recordedOptions(cli), (std::vector<std::string>{"--set=patternCount=8", "--set=learningRate=0.005",
                                                            "--edit-patterns=my file.dat", "--", "/H"}));
}

}  // namespace
