// The rule of the files our tools read and write: each kind of writer against each kind
// of file already in its place, the inputs and the Run's files it may never replace, the
// same file under other names, the plain-file rule of the readers, and the lines a
// recording's options may hold.
#include "platform/system/file_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Opening the stream truncates, so a second put on a name replaces its bytes. The binary mode
// keeps each \r\n as given, and the stream is closed, with its bytes out, before put returns.
void put(const fs::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

class FileRules : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the XXXXXX, so the template has to be a writable array.
  // The old current folder is noted before moving, and from then on the bare names in the tests
  // fall into the fresh folder.
  void SetUp() override {
    char folder[] = "/tmp/file-rules-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    kept_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    // Leave the folder before it is removed; otherwise the process would stand in a folder that is
    // gone, and the next SetUp could not read its current path.
    fs::current_path(kept_);
    fs::remove_all(folder_);
  }
  fs::path folder_, kept_;
};

// The PNG signature is these eight bytes; what follows is no real picture, so the file can only be
// told by its start.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
const std::string kPatterns = "01010101\r\n10101010\r\n";

// Each writer over each kind of file: replaced (true) or refused with what it holds.
TEST_F(FileRules, AWriterReplacesOnlyAnEmptyFileOrOneOfItsKind) {
  put("patterns.dat", kPatterns);
  put("picture.png", kPng);
  put("picture.gif", "GIF89a....");
  // This file and page.html open with the same doctype, so only the marker tells a report, which
  // may be replaced, from a user's page, which may not.
  put("report.html", "<!DOCTYPE html>\n<head>\n" + std::string(kReportMarker) + "\n</head>");
  put("page.html", "<!DOCTYPE html>\n<html><p>a lesson plan</p></html>");
  put("notes.txt", "Bring the letters on Monday.\n");
  // The literal is split because E is a hex digit and would be read as part of the \x7f escape.
  put("program", "\x7f" "ELF\x02\x01\x01");
  // A recording has its options beside it under the same name with .args. The writer of a
  // recording looks at both files, so the pair has to be valid for "keys" to be replaceable.
  put("keys", "12 S");
  put("keys.args", "--set=patternCount=8\n--\n/H\n");
  put("empty", "");
  struct Case {
    const char* file;
    const char* holds;  // what a refusal says it holds
  };
  const Case files[] = {{"patterns.dat", "patterns"}, {"picture.png", "a PNG picture"},
                        {"picture.gif", "a GIF picture"}, {"report.html", "a report"},
                        {"page.html", "an HTML page"}, {"notes.txt", "other data"},
                        {"program", "a program"}, {"keys", "a recording"}};
  // kinds and written run in step: entry k of one names entry k of the other, and the words must
  // match those in the holds column. A new kind needs an entry in both and a higher bound in the
  // loop.
  const OutputKind kinds[] = {OutputKind::kPatterns, OutputKind::kPng, OutputKind::kGif,
                              OutputKind::kReport, OutputKind::kRecording};
  const char* const written[] = {"patterns", "a PNG picture", "a GIF picture", "a report", "a recording"};
  for (int k = 0; k < 5; ++k) {
    for (const Case& file : files) {
      SCOPED_TRACE(std::string(written[k]) + " over " + file.file);
      const std::string refused = refusedOutput(file.file, kinds[k]);
      // Equal words mean the writer meets its own kind. Of the 40 pairs five match; the page, the
      // notes and the program match no writer. For k = 1 over picture.gif the text ends "it holds
      // a GIF picture, not a PNG picture; it is left as it was".
      if (std::string(file.holds) == written[k]) {
        EXPECT_EQ(refused, "");
      } else {
        EXPECT_EQ(refused, std::string(file.file) + ": not written: it holds " + file.holds + ", not " +
                               written[k] + "; it is left as it was");
      }
    }
    EXPECT_EQ(refusedOutput("empty", kinds[k]), "") << written[k];
    EXPECT_EQ(refusedOutput("new-name", kinds[k]), "") << written[k];
  }
}

// The inputs of the command under any of their names, and the Run's files for all but
// the pattern writers, whether they are there yet or not.
TEST_F(FileRules, NeitherAnInputNorTheRunsFilesUnderAnyName) {
  put("anninn1.dat", kPatterns);
  fs::create_directory("sub");
  // A relative link target is resolved from the link's own folder, so ../anninn1.dat leads from
  // sub to the file above it.
  fs::create_symlink("../anninn1.dat", "sub/link.dat");
  put("mine.dat", kPatterns);
  // Patterns over patterns would pass by kind; the refusal comes from the input list, matched
  // although one name has ./ in front.
  EXPECT_EQ(refusedOutput("./mine.dat", OutputKind::kPatterns, {"mine.dat"}),
            "./mine.dat: not written: it holds patterns and this command reads it; it is left as it was");
  // later.dat does not exist, so there is no file to compare and the two names must be matched as
  // paths. With nothing there, the text has no "it holds" part.
  EXPECT_EQ(refusedOutput("sub/../later.dat", OutputKind::kPatterns, {"later.dat"}),
            "sub/../later.dat: not written: this command reads it; it is left as it was");
  // A Run file is open to the pattern writer as long as it is not among the inputs.
  EXPECT_EQ(refusedOutput("anninn1.dat", OutputKind::kPatterns, {"mine.dat"}), "");
  for (const OutputKind kind : {OutputKind::kPng, OutputKind::kGif, OutputKind::kReport,
                                OutputKind::kRecording}) {
    EXPECT_EQ(refusedOutput("sub/link.dat", kind),
              "sub/link.dat: not written: it holds patterns and it is the Run's anninn1.dat, which "
              "only the Run and the pattern tools write; it is left as it was");
    EXPECT_NE(refusedOutput(folder_ / "annout2.dat", kind), "") << "a Run file not yet made";
  }
  EXPECT_TRUE(sameFile("sub/link.dat", folder_ / "anninn1.dat"));
  // Both files hold the same patterns, so equal contents do not make them the same file.
  EXPECT_FALSE(sameFile("mine.dat", "anninn1.dat"));
}

// Not a plain file: refused by every writer but the animated picture, which may go to a
// device; a recording's options beside it must be a recording's too.
TEST_F(FileRules, DevicesFoldersAndTheOptionsBesideARecording) {
  fs::create_directory("folder");
  EXPECT_EQ(refusedOutput("folder", OutputKind::kGif),
            "folder: not written: it is a folder, not a plain file; it is left as it was");
  EXPECT_EQ(refusedOutput("/dev/full", OutputKind::kGif), "");
  EXPECT_EQ(refusedOutput("/dev/full", OutputKind::kRecording),
            "/dev/full: not written: it is a device, not a plain file; it is left as it was");
  EXPECT_NE(refusedOutput("/dev/null", OutputKind::kPatterns), "");
  // "new" itself does not exist, which alone would be allowed. The options file beside it decides,
  // and the refusal names that file instead of the one asked for.
  put("new.args", "my notes\n");
  EXPECT_EQ(refusedOutput("new", OutputKind::kRecording),
            "new.args: not written: it holds other data, not a recording's options; it is left as it was");
}

TEST_F(FileRules, ReadersTakeOnlyPlainFilesWithoutWaiting) {
  put("plain", "x");
  // Opening a named pipe for reading normally blocks until a writer comes, and none does here, so
  // a check that simply opened the file would hang the test.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_directory("folder");
  EXPECT_EQ(notPlainFile("plain"), "");
  EXPECT_EQ(notPlainFile("missing"), "") << "left for its reader to report missing";
  EXPECT_EQ(notPlainFile("pipe"), "pipe: not a plain file (a named pipe)");
  EXPECT_EQ(notPlainFile("folder"), "folder: not a plain file (a folder)");
  EXPECT_EQ(notPlainFile("/dev/zero"), "/dev/zero: not a plain file (a device)");
  std::string reason;
  // The descriptor belongs to the caller, who closes it; a failure gives -1 and the cause in
  // reason, without the file's name.
  const int fd = openPlainFile("plain", reason);
  ASSERT_GE(fd, 0) << reason;
  char byte = 0;
  EXPECT_EQ(::read(fd, &byte, 1), 1);
  ::close(fd);
  EXPECT_EQ(openPlainFile("missing", reason), -1);
  EXPECT_EQ(reason, "no such file");
}

TEST_F(FileRules, ARecordingsOptionsHoldOnlyWhatRecordWrites) {
  // Zero means that no line is foreign. Checking ends at the bare "--": --gif=anything after it
  // passes, though --gif is refused before it. A line may end in \r\n as well as \n.
  EXPECT_EQ(firstForeignLine("--set=patternCount=8\n--set=net2Epochs=5\r\n--workspace\n"
                             "--edit-patterns=mine.dat\n--\n/H\n--gif=anything\n"),
            0);
  // Several of these differ from an accepted line only in their value: --workspace is allowed bare
  // but not with a folder, --edit-patterns with a plain name but not with a path or "..", and
  // --set only with a name and a value.
  const char* const foreign[] = {"--gif=/tmp/x.gif", "--fix-line-ends", "--report=r.html",
                                 "--export=a.dat", "--output=anntest1.dat", "--workspace=/elsewhere",
                                 "--edit-patterns=/path/notes.txt", "--edit-patterns=..",
                                 "--set=", "--set=patternCount", "--record=keys", "-o"};
  for (const char* line : foreign) {
    // The good line in front makes the expected answer 2, which shows that lines are counted from
    // 1 and that the check goes past the first.
    EXPECT_EQ(firstForeignLine(std::string("--set=patternCount=8\n") + line + "\n"), 2) << line;
  }
}

TEST(PatternCharacters, AFileOfMostlyOtherCharactersIsNoPatternFile) {
  PatternCharacters characters;
  // The blank, tab, line end and byte 26 are left out of the count, so this is 6 characters, 2 of
  // them foreign. With c, d and e it becomes 5 of 9, more than half, and the file is refused. The
  // literal is split so that "ab" is not read into the \x1a escape.
  for (const char byte : std::string("0101 \t\r\n\x1a" "ab")) characters.count(byte);
  EXPECT_TRUE(characters.patternFile());
  characters.count('c');
  characters.count('d');
  characters.count('e');
  EXPECT_FALSE(characters.patternFile());
  EXPECT_EQ(characters.refusal(), "not a pattern file (5 of its 9 characters are neither 0 nor 1)");
}

}  // namespace
