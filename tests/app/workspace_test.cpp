// The workspace of --workspace: the documents folder's answer, the copies of the
// examples that never replace a user's file nor bring back what the user deleted and
// leave nothing half made, the folders the menu start falls back to, the folders offered,
// a folder's ARGS, and the hint of the error box.
#include "app/workspace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/recorded_options.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace fs = std::filesystem;

namespace {

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Gives each test a fresh directory under /tmp and builds its input there as real files, since the
// workspace functions take paths and work on the disk. Paths in the tests hang off root_, so
// removing that one tree cleans up after a test.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zorvane-workspace-test.XXXXXX";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an empty
    // root_.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error_code overload reports instead of throwing, so a failed clean-up does not fail the
    // test.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void write(const fs::path& file, const std::string& text) {
    // ofstream creates no folders, so the parents come first; the tests can then name deep paths
    // directly.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const fs::path& file) {
    // A missing file reads as an empty string, so comparing with non-empty text also proves that
    // the file exists.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path root_;
};

TEST_F(WorkspaceTest, OnlyAnAbsoluteExistingFolderIsTakenAsTheDocumentsFolder) {
  write(root_ / "a file", "x");
  const std::string folder = root_.string();
  // A single trailing newline is dropped. Refused with an empty result are an empty answer, a
  // relative path, a missing path, a plain file, and two lines even when each names the folder.
  const struct {
    std::string answer;
    std::string taken;
  } cases[] = {
      {folder + "\n", folder},
      {folder, folder},
      {"", ""},
      {"Documents\n", ""},
      {folder + "/missing\n", ""},
      {folder + "/a file\n", ""},
      {folder + "\n" + folder + "\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(acceptedDocumentsAnswer(c.answer), c.taken) << c.answer;
}

TEST_F(WorkspaceTest, ExamplesAreCopiedWhereMissingAndNeverOverAUsersFile) {
  // The examples meet three situations in the workspace: "letters" exists but lacks ARGS,
  // "default" is absent, and "taken" is occupied by a plain file. README lies beside the example
  // folders and must stay behind.
  const fs::path examples = root_ / "examples";
  write(examples / "letters" / "anninn1.dat", "installed letters\n");
  write(examples / "letters" / "ARGS", "--set patternCount=8\n");
  write(examples / "default" / "anninn1.dat", "installed default\n");
  write(examples / "taken" / "anninn1.dat", "installed\n");
  write(examples / "README", "not an example\n");
  const fs::path workspace = root_ / "home" / "Documents" / "Zorvane";
  write(workspace / "letters" / "anninn1.dat", "the user's own\n");
  write(workspace / "taken", "a file of the user's where an example would go\n");

  std::string error;
  // The second start meets the copies made by the first, so preparing must succeed again and
  // change nothing.
  for (int start = 0; start < 2; ++start) {
    ASSERT_TRUE(prepareWorkspace(workspace.string(), examples.string(), error)) << error;
    EXPECT_EQ(read(workspace / "letters" / "anninn1.dat"), "the user's own\n");
    // Gaps are filled file by file: ARGS arrives although the folder already existed with the
    // user's own anninn1.dat.
    EXPECT_EQ(read(workspace / "letters" / "ARGS"), "--set patternCount=8\n");
    EXPECT_EQ(read(workspace / "default" / "anninn1.dat"), "installed default\n");
    // An example whose place is taken by a file is passed over without failing the whole
    // preparation.
    EXPECT_EQ(read(workspace / "taken"), "a file of the user's where an example would go\n");
    EXPECT_FALSE(fs::exists(workspace / "README"));
  }
  // No copy under its passing name is left anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(workspace)) {
    EXPECT_EQ(entry.path().filename().string().find(".zorvane-copy"), std::string::npos)
        << entry.path();
  }

  write(root_ / "plain file", "x");
  // A plain file cannot serve as the workspace itself: this fails, and the message must name the
  // path.
  EXPECT_FALSE(prepareWorkspace((root_ / "plain file").string(), examples.string(), error));
  EXPECT_NE(error.find("plain file"), std::string::npos) << error;
}

// The workspace remembers what it copied: an example folder or file the user deleted is
// not copied again, while an example new since the last start is.
TEST_F(WorkspaceTest, WhatTheUserDeletedStaysDeleted) {
  const fs::path examples = root_ / "examples";
  write(examples / "default" / "anninn1.dat", "default\n");
  write(examples / "letters" / "anninn1.dat", "letters\n");
  write(examples / "letters" / "README.md", "about\n");
  const fs::path workspace = root_ / "workspace";
  std::string error;
  ASSERT_TRUE(prepareWorkspace(workspace.string(), examples.string(), error)) << error;
  fs::remove_all(workspace / "default");
  fs::remove(workspace / "letters" / "README.md");
  write(examples / "wide" / "anninn1.dat", "wide\n");
  ASSERT_TRUE(prepareWorkspace(workspace.string(), examples.string(), error)) << error;
  EXPECT_FALSE(fs::exists(workspace / "default"));
  EXPECT_FALSE(fs::exists(workspace / "letters" / "README.md"));
  EXPECT_EQ(read(workspace / "letters" / "anninn1.dat"), "letters\n");
  EXPECT_EQ(read(workspace / "wide" / "anninn1.dat"), "wide\n");
}

// A write that fails (a full disk; here the limit of a file's size) leaves no half-made
// example folder and no passing copy, says which example, and copies no later one; the
// files of a whole copy keep the examples' modes.
TEST_F(WorkspaceTest, AFailedCopyLeavesNothingHalfMade) {
  const fs::path examples = root_ / "examples";
  write(examples / "a" / "anninn1.dat", "small\n");
  write(examples / "b" / "anninn1.dat", std::string(4096, '1'));
  write(examples / "c" / "anninn1.dat", "small\n");
  fs::permissions(examples / "a" / "anninn1.dat", fs::perms(0640));
  const fs::path workspace = root_ / "workspace";
  std::string error;
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  rlimit small = kept;
  small.rlim_cur = 1024;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool copied = prepareWorkspace(workspace.string(), examples.string(), error);
  ::setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(copied);
  EXPECT_NE(error.find("the example b could not be copied"), std::string::npos) << error;
  EXPECT_EQ(read(workspace / "a" / "anninn1.dat"), "small\n");
  EXPECT_EQ(fs::status(workspace / "a" / "anninn1.dat").permissions() & fs::perms(0777),
            fs::perms(0640 & ~currentUmask()));
  EXPECT_FALSE(fs::exists(workspace / "b"));
  EXPECT_FALSE(fs::exists(workspace / "c"));
  for (const auto& entry : fs::recursive_directory_iterator(workspace)) {
    EXPECT_EQ(entry.path().filename().string().find(".zorvane-copy"), std::string::npos)
        << entry.path();
  }
  // The next start, with room again, copies what is missing.
  ASSERT_TRUE(prepareWorkspace(workspace.string(), examples.string(), error)) << error;
  EXPECT_EQ(read(workspace / "b" / "anninn1.dat"), std::string(4096, '1'));
  EXPECT_EQ(read(workspace / "c" / "anninn1.dat"), "small\n");
}

// The menu start goes on to the next folder when one cannot be made or written, and
// tells why; with none left it has no folder and every reason.
TEST_F(WorkspaceTest, TheMenuStartFallsBackAndSaysWhy) {
  const fs::path examples = root_ / "examples";
  write(examples / "default" / "anninn1.dat", "default\n");
  write(root_ / "Zorvane", "a file where the workspace would go\n");
  const std::string inAFile = (root_ / "Zorvane" / "below").string();
  const std::string good = (root_ / "data" / "Zorvane").string();
  WorkspaceChoice choice = chooseWorkspace({(root_ / "Zorvane").string(), inAFile, good},
                                           examples.string());
  EXPECT_EQ(choice.folder, good);
  ASSERT_EQ(choice.refused.size(), 2u);
  EXPECT_EQ(choice.refused[0].second, "cannot be made (a file has that name)");
  EXPECT_NE(choice.refused[1].second.find("cannot be made"), std::string::npos);
  EXPECT_EQ(read(fs::path(good) / "default" / "anninn1.dat"), "default\n");
  EXPECT_EQ(read(root_ / "Zorvane"), "a file where the workspace would go\n");

  choice = chooseWorkspace({(root_ / "Zorvane").string(), inAFile}, examples.string());
  EXPECT_EQ(choice.folder, "");
  EXPECT_EQ(choice.refused.size(), 2u);
}

// Where the system refuses writing (not as root, who may write anyway), the workspace is
// said to be read-only.
TEST_F(WorkspaceTest, AReadOnlyWorkspaceIsSaidToBeReadOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const fs::path workspace = root_ / "workspace";
  fs::create_directories(workspace);
  fs::permissions(workspace, fs::perms(0555));
  const WorkspaceChoice choice = chooseWorkspace({workspace.string()}, "");
  fs::permissions(workspace, fs::perms(0755));
  ASSERT_EQ(choice.refused.size(), 1u);
  EXPECT_EQ(choice.refused[0].second, "is read-only");
}

TEST_F(WorkspaceTest, TheFoldersOfferedAreTheExamplesAndThoseWithATrainingSet) {
  const fs::path examples = root_ / "examples";
  write(examples / "default" / "anninn1.dat", "");
  const fs::path workspace = root_ / "workspace";
  // "default" has no training set in the workspace and is offered because an example has that
  // name. The description is its first line without the carriage return.
  write(workspace / "default" / "DESCRIPTION", "A diagonal bar\r\nmore\n");
  write(workspace / "mine" / "anninn1.dat", "");
  // Three things must not be offered: a folder without anninn1.dat, a folder whose name starts
  // with a dot, and a training set lying directly in the workspace.
  write(workspace / "empty" / "notes.txt", "");
  write(workspace / ".hidden" / "anninn1.dat", "");
  write(workspace / "anninn1.dat", "");
  const auto entries = workspaceEntries(workspace.string(), examples.string());
  // Fatal on purpose, because the lines below index both entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "default");
  EXPECT_EQ(entries[0].description, "A diagonal bar");
  EXPECT_EQ(entries[1].name, "mine");
  EXPECT_EQ(entries[1].description, "");
}

TEST_F(WorkspaceTest, AFoldersArgsMaySetParametersAndTheDelayOnly) {
  // Settings may be written as two words or joined by "=", and split by spaces or newlines, so the
  // second case counts 3. One refused option spoils the file even after a good setting, and
  // "--settle" must not pass as "--set".
  const struct {
    const char* args;  // nullptr: no ARGS file
    bool accepted;
    std::size_t settings;
    int delay;  // -1: none given
  } cases[] = {
      {nullptr, true, 0, -1},
      {"--set patternCount=8 --set neighbourX=0\n--set=learningRate=0.005\n", true, 3, -1},
      {"--delay 7 --set net2Epochs=5", true, 1, 7},
      {"--delay=0", true, 0, 0},
      {"--gif run.gif", false, 0, -1},
      {"--set patternCount=8 --screenshots /tmp/x", false, 0, -1},
      {"/H", false, 0, -1},
      {"--set bogus=1", false, 0, -1},
      {"--set patternCount=abc", false, 0, -1},
      {"--delay 5000", false, 0, -1},
      {"--set", false, 0, -1},
      {"--settle", false, 0, -1},
  };
  int number = 0;
  for (const auto& c : cases) {
    // Each case has its own numbered folder, so no ARGS file of an earlier case is read again.
    const fs::path folder = root_ / std::to_string(++number);
    fs::create_directories(folder);
    if (c.args != nullptr) write(folder / "ARGS", c.args);
    SCOPED_TRACE(c.args != nullptr ? c.args : "no ARGS");
    FolderOptions options;
    std::string error;
    ASSERT_EQ(readFolderOptions(folder.string(), options, error), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("ARGS"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options.settings.size(), c.settings);
    // A delay of 0 is a given delay, which is why the table marks "none" with -1 and the options
    // carry a separate flag.
    EXPECT_EQ(options.delayGiven, c.delay >= 0);
    if (c.delay >= 0) {
      EXPECT_EQ(options.delay, c.delay);
    }
  }
}

TEST_F(WorkspaceTest, TheErrorBoxPointsToTheWorkspaceWhereTheTrainingSetIsMissing) {
  const fs::path kept = fs::current_path();
  // noteMissingTrainingSet takes no folder and looks in the current one, so the test moves there
  // and moves back before TearDown deletes it.
  fs::current_path(root_);
  setProgramName("zorvane48");
  std::string note;
  noteMissingTrainingSet(kFileNotFound, note);
  EXPECT_NE(note.find(root_.string()), std::string::npos) << note;
  EXPECT_NE(note.find("\"zorvane48 --workspace\""), std::string::npos) << note;

  std::string other;
  // Another error leaves the note untouched, even while the training set is still missing.
  noteMissingTrainingSet(kInvalidNumericFormat, other);
  EXPECT_EQ(other, "");
  write(root_ / "anninn1.dat", "");
  std::string present;
  noteMissingTrainingSet(kFileNotFound, present);  // it is the test set that is missing
  EXPECT_EQ(present, "");
  fs::current_path(kept);
}

// A recording keeps the start screen on the default folder (the replaying user's own);
// a folder named elsewhere is left for the replay to be given again.
TEST_F(WorkspaceTest, ARecordedSessionKeepsOnlyTheDefaultWorkspace) {
  for (const std::string& folder : {defaultWorkspaceFolder(), std::string("/somewhere/Zorvane")}) {
    std::vector<std::string> words = {"zorvane", "--workspace=" + folder, "--set", "net2Epochs=3"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine cli;
    std::string error;
    ASSERT_TRUE(parseCommandLine(static_cast<int>(argv.size()), argv.data(), cli, error)) << error;
    std::vector<std::string> left;
    const std::vector<std::string> lines = recordedOptions(cli, &left);
    using Lines = std::vector<std::string>;
    const bool atHome = folder == defaultWorkspaceFolder();
    EXPECT_EQ(lines, atHome ? (Lines{"--set=net2Epochs=3", "--workspace"}) : Lines{"--set=net2Epochs=3"});
    EXPECT_EQ(left, atHome ? Lines{} : Lines{"--workspace /somewhere/Zorvane"});
  }
}

}  // namespace
