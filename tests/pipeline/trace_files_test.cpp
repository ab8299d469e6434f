// Trace files and weight dumps: the exact bytes written, and the reading back of a dump.
#include "pipeline/trace_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/network_state.h"
#include "core/real.h"
#include "pipeline_test_support.h"

namespace {

// Expected weights are parsed from text, so the == comparisons below set them against the result
// of parsing the decimal text, not a converted double. A failed parse is reported with its text,
// but the test goes on.
Real parsed(const char* text) {
  Real value;
  EXPECT_TRUE(parseRealText(text, value)) << text;
  return value;
}

class TraceFiles : public ::testing::Test {
 protected:
  void SetUp() override { freshStateAndScreen(); }
  ScratchDirectory scratch_;
};

TEST_F(TraceFiles, PatternHeaderRightAlignsTheNumberInFourColumns) {
  textFile3.rewrite("anntr1.rap");
  // Four columns are a minimum width: 1 gets three blanks before it, 9999 fills the field, and
  // 12345 widens the line instead of being cut.
  for (int number : {1, 12, 9999, 12345}) {
    state.patternNo = static_cast<std::int16_t>(number);
    writePatternHeader(textFile3);
  }
  // The file is closed before the comparison so that all the text written to it can be read back.
  textFile3.close();
  EXPECT_EQ(readFile("anntr1.rap"),
            "Pattern number:    1\r\nPattern number:   12\r\n"
            "Pattern number: 9999\r\nPattern number: 12345\r\n");
}

TEST_F(TraceFiles, FiringReportListsEveryUnitThenTheSumThenTheGrid) {
  state.fireCount[3] = 14;
  state.fireCount[10] = 7;
  state.fireCount[64] = 12345;  // five digits widen the line
  // The total is set by hand to agree with the counts: 14 + 7 + 12345 = 12366.
  state.sumFirings = 12366;
  // The first index is the line of the grid and the second the position in it, both from 1: [1][3]
  // gives 00100000 as the first line, [2][2] gives 01000000 as the second.
  state.winnerGrid[1][3] = 1;
  state.winnerGrid[2][2] = 1;
  textFile3.rewrite("anntr1.rap");
  textFile4.rewrite("annhid1.dat");
  writeFiringReport(textFile3, textFile4);
  textFile3.close();
  textFile4.close();

  std::string expected;
  for (int unit = 1; unit <= 64; ++unit) {
    char line[32];
    // The longest line here, unit 64 with 12345, takes 4 + 2 + 5 + 2 = 13 characters and a
    // terminator, well within the buffer.
    std::snprintf(line, sizeof line, "%4d  %4d\r\n", unit, state.fireCount[unit]);
    expected += line;
  }
  expected += "----------------------------\r\nsum firings: 12366\r\n\r\n";
  const std::string report = readFile("anntr1.rap");
  EXPECT_EQ(report, expected);
  // The expected text comes from a format string of its own, so two lines are also checked as
  // literals. The line ends on both sides make sure that a whole line matches.
  EXPECT_NE(report.find("\r\n   3    14\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n  64  12345\r\n"), std::string::npos);
  EXPECT_EQ(readFile("annhid1.dat"),
            "00100000\r\n01000000\r\n00000000\r\n00000000\r\n"
            "00000000\r\n00000000\r\n00000000\r\n00000000\r\n");
  // The report counts its lines with currentUnit, as the networks do.
  EXPECT_EQ(state.currentUnit, 64);
}

TEST_F(TraceFiles, FiringReportOfAPatternThatNeverFired) {
  textFile3.rewrite("anntr2.rap");
  textFile4.rewrite("annhid2.dat");
  writeFiringReport(textFile3, textFile4);
  textFile3.close();
  textFile4.close();
  const std::string report = readFile("anntr2.rap");
  // 24 characters are the first two lines of 4 + 2 + 4 + 2 = 12 each.
  EXPECT_EQ(report.substr(0, 24), "   1     0\r\n   2     0\r\n");
  // The last 63 characters are the line of unit 64 (12), the 28 dashes with their line end (30),
  // the sum line (19) and the empty line (2).
  EXPECT_EQ(report.substr(report.size() - 63),
            "  64     0\r\n----------------------------\r\nsum firings:    0\r\n\r\n");
  // Eight lines of eight digits, each with a two-byte line end, make 80 bytes.
  EXPECT_EQ(readFile("annhid2.dat").size(), 80u);
}

// Three decimals, half away from zero, no padding, one blank after each value.
struct ValueText {
  double value;
  const char* text;
};
// 0.0625 is 1/16 and exact in binary, so it is a true tie at the third decimal and shows the
// rounding away from zero for both signs. 0.9996 shows a carry into the whole part.
const ValueText kValueTexts[] = {
    {0.0421, "0.042"}, {0.0625, "0.063"}, {-0.0625, "-0.063"}, {0.0, "0.000"},
    {0.0004, "0.000"}, {-2.25, "-2.250"}, {12.3456, "12.346"}, {1000.0, "1000.000"},
    {0.9996, "1.000"}, {0.128, "0.128"},
};

TEST_F(TraceFiles, WeightDumpIsAHeaderLineAndOneLineOf4096Values) {
  // A common value everywhere lets the expected text be built by counting, with the special values
  // laid over it afterwards.
  for (int unit = 1; unit <= 64; ++unit) {
    for (int input = 1; input <= 64; ++input) state.weights[unit][input] = Real(0.5);
  }
  int k = 0;
  for (const ValueText& v : kValueTexts) {
    ++k;
    // Number k goes to unit 1 + (k - 1) / 64 and input 1 + (k - 1) % 64, the order in which the
    // dump lists the weights. The ten table values land in weights[1][1] to weights[1][10].
    state.weights[1 + (k - 1) / 64][1 + (k - 1) % 64] = Real(v.value);
  }
  // A different value in the very last place shows that the dump ends with unit 64, input 64.
  state.weights[64][64] = Real(0.25);
  state.stage = 1;
  writeWeights();
  const std::string dump = readFile("anntr1.wei");

  std::string expected = "Last weights\r\n";
  for (const ValueText& v : kValueTexts) expected += std::string(v.text) + " ";
  // k is 10 after the table, so this adds values 11 to 4095. The 0.250 after it is the 4096th, and
  // no line end follows its blank.
  for (int n = k + 1; n < 4096; ++n) expected += "0.500 ";
  expected += "0.250 ";
  EXPECT_EQ(dump, expected);
  EXPECT_FALSE(textFile5.isOpen());
}

struct StageFile {
  int stage;
  const char* written;
  const char* untouched;
};
class WeightDumpStage : public ::testing::TestWithParam<StageFile> {
 protected:
  void SetUp() override { freshStateAndScreen(); }
  ScratchDirectory scratch_;
};

TEST_P(WeightDumpStage, FileFollowsTheStageAndIsTruncated) {
  // The old content is longer than the new dump, 30000 bytes against 24590, so bytes left over
  // from it would show in the size.
  writeFile(GetParam().written, std::string(30000, 'x'));
  state.stage = static_cast<std::int16_t>(GetParam().stage);
  writeWeights();
  // The header with its line end has 14 bytes. Six bytes a value fit a text like 0.000 and its
  // blank; a negative weight or one of 10 and more would take more.
  EXPECT_EQ(readFile(GetParam().written).size(), 14u + 4096u * 6u);
  EXPECT_FALSE(std::filesystem::exists(GetParam().untouched));
}

INSTANTIATE_TEST_SUITE_P(Stages, WeightDumpStage,
                         ::testing::Values(StageFile{1, "anntr1.wei", "anntr2.wei"},
                                           StageFile{2, "anntr2.wei", "anntr1.wei"}),
                         [](const auto& info) {
                           return "Stage" + std::to_string(info.param.stage);
                         });

// Reading a dump back: every byte of code 32 or less separates numbers.
struct DumpCase {
  // The name may hold blanks; they are taken out when the test name is formed.
  const char* name;
  std::string file;
  std::vector<const char*> first;  // the first weights, as decimal text
  const char* rest;                // every later weight
};

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int n = 0; n < times; ++n) out += text;
  return out;
}

// The second text is split after \x1a because a hexadecimal escape takes in all hex digits that
// follow, and the 7 would become part of it. In the cut case 0.5 and 61 zeros make exactly 64
// characters, so x9 falls outside the converted part.
const DumpCase kDumpCases[] = {
    {"as written",
     "Last weights\r\n0.128 0.042 0.000 -0.117 0.093 ",
     {"0.128", "0.042", "0", "-0.117", "0.093"},
     "0"},
    {"any control character separates",
     "Last weights\r\n0.5\r\n0.25\t\t-1.5 \x01 2e-1  +3\n\n1E1\x1a"
     "7",
     {"0.5", "0.25", "-1.5", "0.2", "3", "10", "7"},
     "0"},
    {"the header line is never read as numbers", "Last weights 1 2 3\r\n4", {"4"}, "0"},
    {"an empty dump gives zeros", "Last weights\r\n", {}, "0"},
    {"nothing but blanks after the header", "Last weights\r\n   \r\n  ", {}, "0"},
    // Only the first 64 characters of a number's text are converted.
    {"a long text is cut at 64 characters",
     "Last weights\r\n0.5" + std::string(61, '0') + "x9 0.25",
     {"0.5", "0.25"},
     "0"},
    // Whatever follows the 4096th number is never looked at, even text that is no number.
    {"numbers beyond the 4096th are ignored",
     "Last weights\r\n" + repeated("0.001 ", 4096) + "junk",
     {},
     "0.001"},
};

class ReadWeights : public ::testing::TestWithParam<DumpCase> {
 protected:
  void SetUp() override { freshStateAndScreen(); }
  ScratchDirectory scratch_;
};

TEST_P(ReadWeights, FillsTheMatrixUnitByUnit) {
  const DumpCase& c = GetParam();
  writeFile("anntr2.wei", c.file);
  for (int unit = 1; unit <= 64; ++unit) {
    // No case expects a 9, so a weight that readWeights leaves alone is caught.
    for (int input = 1; input <= 64; ++input) state.weights[unit][input] = Real(9);
  }
  readWeights();
  EXPECT_FALSE(textFile5.isOpen());
  const Real rest = parsed(c.rest);
  for (int k = 0; k < 4096; ++k) {
    const Real expected = k < static_cast<int>(c.first.size()) ? parsed(c.first[k]) : rest;
    // k counts from 0 here: k = 63 is weights[1][64] and k = 64 is weights[2][1].
    const Real actual = state.weights[1 + k / 64][1 + k % 64];
    // The assertion ends the test at the first wrong weight instead of reporting up to 4096 of
    // them.
    ASSERT_TRUE(actual == expected) << "weight " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Dumps, ReadWeights, ::testing::ValuesIn(kDumpCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    // Googletest does not accept blanks in a parameter name. The cast is needed because isalnum is
    // undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
});

TEST_F(TraceFiles, DumpReadBackGivesTheWeightsRoundedToThousandths) {
  const ValueText kRounded[] = {{0.0421, "0.042"}, {0.0004, "0"}, {-0.0626, "-0.063"},
                                {0.0625, "0.063"}, {0.9996, "1"}, {0.3, "0.3"}};
  for (int unit = 1; unit <= 64; ++unit) {
    for (int input = 1; input <= 64; ++input) {
      // The six values take turns over the matrix: weights[1][1] gets entry 65 % 6 = 5, which is
      // 0.3. The check below must use the same formula.
      const ValueText& v = kRounded[(unit * 64 + input) % 6];
      state.weights[unit][input] = Real(v.value);
    }
  }
  // Stage 2 writes anntr2.wei, the file that readWeights reads; stage 1 would write anntr1.wei.
  state.stage = 2;
  writeWeights();
  // Without clearing, a value such as 0.3 could pass as a leftover from before the dump.
  clearWeights();
  readWeights();
  for (int unit = 1; unit <= 64; ++unit) {
    for (int input = 1; input <= 64; ++input) {
      const ValueText& v = kRounded[(unit * 64 + input) % 6];
      ASSERT_TRUE(state.weights[unit][input] == parsed(v.text)) << unit << "," << input;
    }
  }
}

// The dump is read back before every test pattern; whatever it holds at that moment is
// what the weights become, whether or not the same bytes were read before.
TEST_F(TraceFiles, EveryReadBackSeesTheDumpAsItIsNow) {
  struct Step {
    const char* file;
    const char* first;  // weight [1, 1] afterwards
  };
  // The order matters: repeated bytes, a change of the same length and a return to the first text
  // would each expose a reader that wrongly reuses an earlier result.
  const Step kSteps[] = {
      {"Last weights\r\n0.125 0.5 ", "0.125"},
      {"Last weights\r\n0.125 0.5 ", "0.125"},  // the same bytes again
      {"Last weights\r\n0.375 0.5 ", "0.375"},  // one byte changed, same length
      {"Last weights\r\n0.125 0.5 ", "0.125"},  // back to the first
      {"Last weights\r\n0.125 0.5 7 ", "0.125"},
      {"Last weights\r\n", "0"},
  };
  for (const Step& step : kSteps) {
    writeFile("anntr2.wei", step.file);
    clearWeights();
    // In the last step weight [1, 1] is already 0 after clearing, so only this 9 turning into 0
    // shows that the dump was read.
    state.weights[1][2] = Real(9);
    readWeights();
    EXPECT_TRUE(state.weights[1][1] == parsed(step.first)) << step.file;
    const bool hasSecond = std::string(step.file).find("0.5") != std::string::npos;
    EXPECT_TRUE(state.weights[1][2] == parsed(hasSecond ? "0.5" : "0")) << step.file;
  }
}

// A number that is not one stops the program with error 106. What another file had
// written by then is in that file.
class MalformedDump : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // In the fast style the child process is a plain fork that goes on from here, so it shares the
    // scratch directory whose files the parent reads afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    freshStateAndScreen();
  }
  ScratchDirectory scratch_;
};

TEST_P(MalformedDump, StopsWithError106) {
  // Two good numbers come before the bad text, so the error arises in the middle of reading.
  writeFile("anntr2.wei", std::string("Last weights\r\n0.5 0.25 ") + GetParam() + " 0.125 ");
  // The child never closes textFile2, so its line reaches the file only if the stop takes care of
  // that. Exit code 99 marks a failed redirection and cannot be taken for the expected 106.
  EXPECT_EXIT(
      {
        if (std::freopen("console.txt", "w", stdout) == nullptr) std::_Exit(99);
        textFile2.rewrite("anntr2.rap");
        textFile2.write("Pattern number:    1");
        textFile2.writeLineEnd();
        readWeights();
      },
      ::testing::ExitedWithCode(106), "");
  EXPECT_EQ(readFile("console.txt"),
            "Runtime error 106 at reading a number from anntr2.wei (invalid numeric format).\n");
  EXPECT_EQ(readFile("anntr2.rap"), "Pattern number:    1\r\n");
}

// 1e99999 has the form of a number but is far too large, and it ends in the same error. The tests
// are named by index because the texts hold characters that a test name may not.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedDump,
                         ::testing::Values("0.1x3", "--1", "abc", "1,5", "1e99999", "0x10",
                                           "\xb5"
                                           "1"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
