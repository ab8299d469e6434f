// The workspace of --workspace: the documents folder's answer, the copies of the
// examples that never replace a user's file, the folders offered, a folder's ARGS, and
// the hint of the error box.
#include "app/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvane-workspace-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path root_;
};

TEST_F(WorkspaceTest, OnlyAnAbsoluteExistingFolderIsTakenAsTheDocumentsFolder) {
  write(root_ / "a file", "x");
  const std::string folder = root_.string();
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
  for (int start = 0; start < 2; ++start) {
    ASSERT_TRUE(prepareWorkspace(workspace.string(), examples.string(), error)) << error;
    EXPECT_EQ(read(workspace / "letters" / "anninn1.dat"), "the user's own\n");
    EXPECT_EQ(read(workspace / "letters" / "ARGS"), "--set patternCount=8\n");
    EXPECT_EQ(read(workspace / "default" / "anninn1.dat"), "installed default\n");
    EXPECT_EQ(read(workspace / "taken"), "a file of the user's where an example would go\n");
    EXPECT_FALSE(fs::exists(workspace / "README"));
  }
  // No copy under its passing name is left anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(workspace)) {
    EXPECT_EQ(entry.path().filename().string().find(".zorvane-copy"), std::string::npos)
        << entry.path();
  }

  write(root_ / "plain file", "x");
  EXPECT_FALSE(prepareWorkspace((root_ / "plain file").string(), examples.string(), error));
  EXPECT_NE(error.find("plain file"), std::string::npos) << error;
}

TEST_F(WorkspaceTest, TheFoldersOfferedAreTheExamplesAndThoseWithATrainingSet) {
  const fs::path examples = root_ / "examples";
  write(examples / "default" / "anninn1.dat", "");
  const fs::path workspace = root_ / "workspace";
  write(workspace / "default" / "DESCRIPTION", "A diagonal bar\r\nmore\n");
  write(workspace / "mine" / "anninn1.dat", "");
  write(workspace / "empty" / "notes.txt", "");
  write(workspace / ".hidden" / "anninn1.dat", "");
  write(workspace / "anninn1.dat", "");
  const auto entries = workspaceEntries(workspace.string(), examples.string());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "default");
  EXPECT_EQ(entries[0].description, "A diagonal bar");
  EXPECT_EQ(entries[1].name, "mine");
  EXPECT_EQ(entries[1].description, "");
}

TEST_F(WorkspaceTest, AFoldersArgsMaySetParametersAndTheDelayOnly) {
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
    EXPECT_EQ(options.delayGiven, c.delay >= 0);
    if (c.delay >= 0) {
      EXPECT_EQ(options.delay, c.delay);
    }
  }
}

TEST_F(WorkspaceTest, TheErrorBoxPointsToTheWorkspaceWhereTheTrainingSetIsMissing) {
  const fs::path kept = fs::current_path();
  fs::current_path(root_);
  setProgramName("zorvane48");
  std::string note;
  noteMissingTrainingSet(kFileNotFound, note);
  EXPECT_NE(note.find(root_.string()), std::string::npos) << note;
  EXPECT_NE(note.find("\"zorvane48 --workspace\""), std::string::npos) << note;

  std::string other;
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
