// The pieces of the pattern tools beneath their options: line ends made CR LF across the
// pieces of a file, the tools' reading of such files, their writer against the Run's, the
// file replaced whole or not at all, Otsu's level, and the teacher's pictures imported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/pattern_files.h"
#include "app/pattern_images.h"
#include "app/replaced_file.h"
#include "core/network_state.h"

namespace {

std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

class PatternToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/pattern-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::string folder_;
};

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

TEST_F(PatternToolsTest, AReplacedFileIsWholeOrAsItWas) {
  const std::string name = path("kept.dat");
  put(name, "old");
  ::chmod(name.c_str(), 0640);
  {
    ReplacedFile file;
    std::string reason;
    ASSERT_TRUE(file.open(name, reason));
    ASSERT_TRUE(file.write("new half", reason));
  }  // never committed
  EXPECT_EQ(contents(name), "old");
  ReplacedFile file;
  std::string reason;
  ASSERT_TRUE(file.open(name, reason) && file.write("new", reason) && file.commit(reason)) << reason;
  EXPECT_EQ(contents(name), "new");
  struct stat status {};
  ASSERT_EQ(::stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the file keeps its permissions";

  struct Refused {
    std::string name, reason;
  } refused[] = {{path("none/x.dat"), "no such folder"}, {folder_, "it is a folder"},
                 {path("kept.dat/x.dat"), "a part of the path is not a folder"}};
  for (const Refused& r : refused) {
    ReplacedFile other;
    EXPECT_FALSE(other.open(r.name, reason)) << r.name;
    EXPECT_EQ(reason, r.reason) << r.name;
  }
  EXPECT_EQ(std::system(("test $(ls -A '" + folder_ + "' | wc -l) -eq 1").c_str()), 0)
      << "no temporary file is left";
}

// A file changed between its reading and the rename stays as it was changed; the owner of
// a file replaced stays (where the system allows a change of owner: as root).
TEST_F(PatternToolsTest, AReplacedFileKeepsItsOwnerAndLeavesAFileChangedMeanwhile) {
  const std::string name = path("changing.dat");
  put(name, "old");
  struct stat seen {};
  ASSERT_EQ(::stat(name.c_str(), &seen), 0);
  ReplacedFile file;
  std::string reason;
  ASSERT_TRUE(file.open(name, reason) && file.write("converted old", reason)) << reason;
  put(name, "a new text typed meanwhile");
  EXPECT_FALSE(file.commitUnchanged(seen, reason));
  EXPECT_EQ(reason, "it was changed while it was being rewritten");
  EXPECT_EQ(contents(name), "a new text typed meanwhile");
  EXPECT_EQ(std::system(("test $(ls -A '" + folder_ + "' | wc -l) -eq 1").c_str()), 0)
      << "no temporary file is left";
  if (::geteuid() != 0) GTEST_SKIP() << "a change of owner needs root";
  ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(file.open(name, reason) && file.write("new", reason) && file.commit(reason)) << reason;
  struct stat status {};
  ASSERT_EQ(::stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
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
