// Text files: the character read and the line skip on small fixture files, buffered
// writing, and the run-time error of every failure.
#include "platform/system/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr char kMark = TextFile::kEndOfFileMark;

// Each test works in a fresh directory of its own, so file names stay short and relative.
class TextFileTest : public ::testing::Test {
 protected:
  // The previous folder is read before the chdir, as TearDown needs it to get back. mkdtemp fills
  // in the XXXXXX in place, hence the array.
  void SetUp() override {
    char directory[] = "/tmp/zorvane_text_file_XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    directory_ = directory;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    previous_ = previous;
    ASSERT_EQ(::chdir(directory), 0);
  }
  // textFile1 and its fellows outlive a test, so one left open by a failed assertion would carry
  // over into the next. They are closed while the directory still exists, and the process leaves
  // it before it is deleted.
  void TearDown() override {
    closeAllTextFiles();
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    std::system(("rm -rf '" + directory_ + "'").c_str());
  }

  static void make(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Reads through a stream of its own, so it sees only what a TextFile has already handed to the
  // system, not what still waits in its buffer.
  static std::string contents(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The next `count` characters read.
  static std::string readChars(TextFile& file, int count) {
    // Reading past the end is allowed and adds one mark for each character asked for, so a count
    // beyond the file's length shows that nothing else was left.
    std::string text;
    for (int i = 0; i < count; ++i) text += file.readChar();
    return text;
  }

  std::string directory_, previous_;
};

TEST_F(TextFileTest, CharacterReadGivesTheMarkAtTheEndWithoutMoving) {
  // The literal is split because \x1a followed by 1 would be read as one longer escape. The file
  // has six bytes: five are read first, which leaves the '1' for the peek.
  make("grid.dat", std::string("01\r\n\x1a"
                               "1"));
  TextFile file;
  file.reset("grid.dat");
  EXPECT_EQ(readChars(file, 5), std::string("01\r\n\x1a"));
  EXPECT_FALSE(file.atEnd());  // a byte 26 in the file is an ordinary byte
  // The peek must leave the position alone: the read after it gives the same '1', and only then is
  // the file at its end.
  EXPECT_EQ(file.peekChar(), '1');
  EXPECT_EQ(file.readChar(), '1');
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(readChars(file, 3), std::string(3, kMark));
  EXPECT_EQ(file.peekChar(), kMark);
  file.close();

  make("empty.dat", "");
  // The handle is used again after a close, so the end reached in grid.dat must not carry over;
  // empty.dat is at its end before any read.
  file.reset("empty.dat");
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(file.readChar(), kMark);
  file.close();
}

struct SkipCase {
  const char* name;
  std::string bytes;
  int skips;
  std::string readAfter;  // the characters read after the skips
};

TEST_F(TextFileTest, LineSkip) {
  // With the 8191 letters the carriage return is byte 8192 and its line feed the first byte of the
  // next fill. The skip has to refill before it can tell whether a line feed follows; otherwise
  // "\nz" would be left instead of "z".
  const std::string fullBuffer(8191, 'a');  // the carriage return is the buffer's last byte
  const SkipCase cases[] = {
      {"carriage return and line feed", "ab\r\ncd", 1, "cd"},
      {"carriage return alone", "ab\rcd", 1, "cd"},
      {"line feed alone is an ordinary byte", "ab\ncd\r\nef", 1, "ef"},
      {"only one line feed goes with the carriage return", "ab\r\n\ncd", 1, "\ncd"},
      {"a second carriage return is the next line", "ab\r\r\ncd", 2, "cd"},
      {"empty lines", "\r\n\r\nxy", 2, "xy"},
      {"stops in front of 26", "ab\x1a\r\ncd", 1, "\x1a\r\n"},
      {"stops at the end", "ab", 1, std::string(2, kMark)},
      {"no carriage return runs to the end", "ab\ncd\n", 1, std::string(1, kMark)},
      {"line feed in the next buffer", fullBuffer + "\r\nz", 1, "z"},
      {"line longer than the buffer", std::string(20000, 'b') + "\r\nz", 1, "z"},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    make("lines.dat", c.bytes);
    TextFile file;
    file.reset("lines.dat");
    for (int i = 0; i < c.skips; ++i) file.skipLine();
    // Just as many characters are read as the case lists. Where the skip should reach the end, the
    // list holds marks, so a leftover byte would show as a difference.
    EXPECT_EQ(readChars(file, static_cast<int>(c.readAfter.size())), c.readAfter);
    file.close();
  }
}

TEST_F(TextFileTest, WritingWithLineEndsFlushedOnClose) {
  textFile3.rewrite("annhid1.dat");
  textFile3.write("00010000");
  textFile3.writeLineEnd();
  textFile3.writeChar('1');
  textFile3.close();
  EXPECT_FALSE(textFile3.isOpen());
  EXPECT_EQ(contents("annhid1.dat"), "00010000\r\n1");

  // More than a buffer's worth, written out as the buffer fills.
  std::string big;
  // Ten writes of 3000 characters make 30000 bytes. After the flush all of them must be in the
  // file while the handle is still open, and the later "end" must follow them, not replace them.
  for (int i = 0; i < 3000; ++i) big += "0123456789"[i % 10];
  textFile3.rewrite("big.wei");
  for (int i = 0; i < 10; ++i) textFile3.write(big);
  textFile3.flush();
  EXPECT_EQ(contents("big.wei").size(), 30000u);
  textFile3.write("end");
  textFile3.close();
  // Comparing the whole text, not just its size, catches a block lost, doubled or out of order
  // where the buffer was written out.
  EXPECT_EQ(contents("big.wei"), [&] {
    std::string all;
    for (int i = 0; i < 10; ++i) all += big;
    return all + "end";
  }());
}

TEST_F(TextFileTest, RewriteTruncates) {
  make("anntr1.wei", "a much longer old content\r\n");
  TextFile file;
  file.rewrite("anntr1.wei");
  file.write("new");
  file.close();
  EXPECT_EQ(contents("anntr1.wei"), "new");
  // Opening for writing is enough to empty the file: nothing is written here before the close.
  file.rewrite("anntr1.wei");
  file.close();
  EXPECT_EQ(contents("anntr1.wei"), "");
}

TEST_F(TextFileTest, ReopeningAnOpenHandleClosesItFirst) {
  TextFile file;
  file.rewrite("anntr2.wei");
  file.write("hi");
  // The handle still holds "hi" in its buffer. The reset has to write that out before it opens the
  // same file for reading, or the first read would find an empty file and give the mark.
  file.reset("anntr2.wei");
  EXPECT_EQ(readChars(file, 3), std::string("hi") + kMark);
  file.close();
}

TEST_F(TextFileTest, CloseAllFlushesEveryOpenHandle) {
  make("anninn1.dat", "1");
  textFile1.reset("anninn1.dat");
  textFile5.rewrite("anntr1.wei");
  textFile5.write("Last weights");
  TextFile local;
  // A handle local to the test must be reached too, not only the shared ones, and one open for
  // reading is closed along with those open for writing.
  local.rewrite("local.rap");
  local.write("x");
  closeAllTextFiles();
  EXPECT_FALSE(textFile1.isOpen());
  EXPECT_FALSE(textFile5.isOpen());
  EXPECT_FALSE(local.isOpen());
  EXPECT_EQ(contents("anntr1.wei"), "Last weights");
  EXPECT_EQ(contents("local.rap"), "x");
}

// One failure: the action that must end the process, the number expected both as exit status and
// in the text, and the report as a regular expression, which is why its dots and parentheses are
// escaped.
struct ErrorCase {
  const char* name;
  std::function<void()> fail;
  int errorNumber;
  const char* report;
};

TEST_F(TextFileTest, FailuresStopWithTheRunTimeError) {
  ASSERT_EQ(::mkdir("folder", 0777), 0);
  make("plain.dat", "x");
  // /dev/full opens normally and refuses each write for want of space; the link gives it a short
  // name in the directory.
  ASSERT_EQ(::symlink("/dev/full", "full.dat"), 0);
  const ErrorCase cases[] = {
      {"missing file", [] { textFile1.reset("anninn1.dat"); }, 2,
       "opening anninn1\\.dat for reading \\(file not found\\)"},
      {"a plain file as folder", [] { textFile1.reset("plain.dat/anninn1.dat"); }, 3,
       "opening plain\\.dat/anninn1\\.dat for reading \\(path not found\\)"},
      {"a directory as output", [] { textFile3.rewrite("folder"); }, 5,
       "opening folder for writing \\(file access denied\\)"},
      {"a directory as input", [] { textFile1.reset("folder"); }, 5,
       "opening folder for reading \\(file access denied\\)"},
      {"a full disk",
       [] {
         textFile5.rewrite("full.dat");
         textFile5.write("Last weights");
         // The short text may sit in the buffer, so the failure may not come before the close
         // writes it out; without the close the case could end with no error.
         textFile5.close();
       },
       101, "writing full\\.dat \\(disk write error\\)"},
      {"reading a closed file",
       [] {
         // The handle is opened and closed first because the report must still name plain.dat
         // after the close. A handle never opened has no such name, so that case leaves the name
         // open with .* in its pattern.
         TextFile file;
         file.reset("plain.dat");
         file.close();
         file.readChar();
       },
       103, "reading plain\\.dat \\(file not open\\)"},
      {"closing a file never opened", [] { TextFile().close(); }, 103,
       "closing .*\\(file not open\\)"},
      {"reading a file open for writing",
       [] {
         // Here the handle is open, but the wrong way round, which is an error of its own: 104 for
         // reading and 105 for writing, against 103 for a closed handle.
         textFile2.rewrite("out.dat");
         textFile2.skipLine();
       },
       104, "reading out\\.dat \\(file not open for input\\)"},
      {"writing a file open for reading",
       [] {
         textFile2.reset("plain.dat");
         textFile2.writeLineEnd();
       },
       105, "writing plain\\.dat \\(file not open for output\\)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_EXIT runs the block in a child process, so the exit and the files opened there leave
    // this one untouched. It matches standard error only, so standard output is pointed there
    // first. The first case must exit with 2 and print "Runtime error 2 at opening anninn1.dat for
    // reading (file not found)." and a line feed.
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the report goes to standard output
          c.fail();
        },
        ::testing::ExitedWithCode(c.errorNumber),
        std::string("Runtime error ") + std::to_string(c.errorNumber) + " at " + c.report +
            "\\.\n");
  }
}

}  // namespace
