// The pieces of the pattern tools beneath their options: line ends made CR LF across the
// pieces of a file, the tools' reading of such files, their writer against the Run's,
// Otsu's level, and the teacher's pictures imported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/pattern_files.h"
#include "app/pattern_images.h"
#include "core/network_state.h"
#include "folder_fixture.h"

namespace {

class PatternToolsTest : public FolderTest {};

// Every split of each text into two pieces gives the same bytes and the same counts: a
// carriage return at the end of a piece waits for the next one.
TEST(CrLfConversion, EachSplitGivesTheSameBytes) {
  struct Case {
    std::string in, out;
    long long lineFeeds, carriageReturns;
  } cases[] = {
      {"01\r\n10\r\n", "01\r\n10\r\n", 0, 0},
      {"01\n10\n", "01\r\n10\r\n", 2, 0},
      {"01\r10\r", "01\r\n10\r\n", 0, 2},
      {"0\r\r\n1\n\r", "0\r\n\r\n1\r\n\r\n", 1, 2},
      {"\n\n", "\r\n\r\n", 2, 0},
      {"11", "11", 0, 0},
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      CrLfConversion conversion;
      std::string out;
      conversion.convert(std::string_view(c.in).substr(0, cut), out);
      conversion.convert(std::string_view(c.in).substr(cut), out);
      conversion.finish(out);
      EXPECT_EQ(out, c.out) << "cut at " << cut << " of " << ::testing::PrintToString(c.in);
      EXPECT_EQ(conversion.changed.lineFeeds, c.lineFeeds);
      EXPECT_EQ(conversion.changed.carriageReturns, c.carriageReturns);
    }
  }
}

// The tools read a file of any line ends as the Run reads the same file with CR LF, and
// say what a Run makes of it.
TEST_F(PatternToolsTest, LinesOfAnyEndReadAsTheRunReadsCrLf) {
  const std::string rows = "10000001\r\n01000010\r\n00100100\r\n00011000\r\n00011000\r\n"
                           "00100100\r\n01000010\r\n10000001\r\n0101\r\n11111111\r\n";
  put(path("crlf.dat"), rows);
  const PatternList expected = readPatternFile(path("crlf.dat").c_str());
  ASSERT_EQ(expected.size(), 2u);
  struct Case {
    const char* name;
    std::string from, to;
    const char* notice;
  } cases[] = {{"lf.dat", "\r\n", "\n", ": LF line ends: read as lines; a Run would read this file as 1 pattern"},
               {"cr.dat", "\r\n", "\r", ": CR line ends: read as lines; a Run would read this file as 2 patterns"},
               {"crlf.dat", "\r\n", "\r\n", ""}};
  for (const Case& c : cases) {
    std::string bytes = rows;
    for (std::size_t at = 0; (at = bytes.find(c.from, at)) != std::string::npos; at += c.to.size()) {
      bytes.replace(at, c.from.size(), c.to);
    }
    put(path(c.name), bytes);
    const PatternsForPeople read = readPatternLines(path(c.name).c_str());
    EXPECT_EQ(read.patterns, expected) << c.name;
    const std::string notice = lineEndNotice(path(c.name).c_str(), read.ends);
    EXPECT_EQ(notice, *c.notice ? path(c.name) + c.notice : "") << c.name;
  }
  const PatternsForPeople first = readPatternLines(path("lf.dat").c_str(), 1);
  EXPECT_EQ(first.patterns.size(), 1u);
  EXPECT_TRUE(first.more);
  EXPECT_EQ(first.ends.lineFeeds, 10) << "the line ends are counted to the file's end";
}

TEST_F(PatternToolsTest, TheToolsWriteWhatTheRunsWriterWrites) {
  PatternList patterns(3);
  patterns[0].on[0][0] = patterns[1].on[7][7] = true;
  patterns[2].on[4].fill(true);
  TextFile file;
  file.rewrite(path("run.dat").c_str());
  writePatterns(file, patterns);
  file.close();
  EXPECT_EQ(patternFileText(patterns), contents(path("run.dat")));
}

TEST(OtsuLevel, PartsTheHistogramInTheMiddleOfItsGap) {
  struct Case {
    std::vector<std::pair<int, std::uint64_t>> counts;
    int level;
  } cases[] = {
      {{{0, 10}, {255, 90}}, 128},                // black on white: the middle of the gap
      {{{150, 30}, {255, 70}}, 203},              // grey strokes
      {{{20, 5}, {40, 5}, {200, 50}, {220, 40}}, 120},  // (40 + 199) / 2 + 1
      {{{128, 100}}, 128},                         // one level only: nothing to part
  };
  for (const Case& c : cases) {
    std::vector<std::uint64_t> histogram(256, 0);
    for (const auto& [level, count] : c.counts) histogram[level] = count;
    EXPECT_EQ(otsuLevel(histogram), c.level);
  }
}

// Pictures a teacher brings: letters on paper lit unevenly, and drawn with lines thinner
// than a cell. Each comes out as its shape at the automatic threshold.
TEST(AutomaticThreshold, TheTeachersPicturesKeepTheirShapes) {
  struct Case {
    const char* picture;
    std::array<const char*, 8> rows;
  } cases[] = {
      {"letter-on-gradient.png",
       {"11111111", "10000000", "10000000", "11111100", "10000000", "10000000", "10000000", "11111111"}},
      {"thin-v.png",
       {"10000001", "10000001", "01000010", "01000010", "00100100", "00100100", "00011000", "00011000"}},
      {"x-in-shadowed-corners.png",
       {"10000001", "01000010", "00100100", "00011000", "00011000", "00100100", "01000010", "10000001"}},
  };
  for (const Case& c : cases) {
    const std::string bytes = contents(std::string(ZORVANE_TEST_PICTURES) + "/" + c.picture);
    RgbaImage image;
    std::string reason;
    ASSERT_TRUE(decodePng(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), image, reason)) << c.picture << ": " << reason;
    const Pattern pattern = patternOfImage(image, ImportRule{});
    for (int row = 0; row < 8; ++row) {
      std::string cells;
      for (const bool on : pattern.on[row]) cells += on ? '1' : '0';
      EXPECT_EQ(cells, c.rows[row]) << c.picture << ", row " << row + 1;
    }
  }
}

}  // namespace
