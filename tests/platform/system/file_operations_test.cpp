// The operations on files beneath the tools and the sweep: a file replaced whole or not at
// all, a copy and a new file never over another, a folder removed, and the system's calls
// carried through a signal's interruption.
#include "platform/system/file_operations.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "folder_fixture.h"

namespace {

class FileOperations : public FolderTest {
 protected:
  // The names in the folder, sorted, each followed by a blank.
  std::string names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    std::string listed;
    for (const std::string& name : found) listed += name + " ";
    return listed;
  }
};

TEST_F(FileOperations, AReplacedFileIsWholeOrAsItWas) {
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
TEST_F(FileOperations, AReplacedFileKeepsItsOwnerAndLeavesAFileChangedMeanwhile) {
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

// A copy is whole and new: never over a file (or a link) that is there, its mode as asked
// less the umask, and no passing file left beside it.
TEST_F(FileOperations, ACopyIsANewFileNeverOneThatIsThere) {
  const std::string big(200000, '1');  // more than one block of the copy
  put(path("from.dat"), big);
  put(path("there.dat"), "the user's");
  ASSERT_EQ(::symlink("nowhere", path("link.dat").c_str()), 0);
  const mode_t mask = ::umask(022);
  std::string reason;
  EXPECT_TRUE(copyFile(path("from.dat"), path("copy.dat"), 0666, reason)) << reason;
  EXPECT_EQ(contents(path("copy.dat")), big);
  struct stat status {};
  ASSERT_EQ(::stat(path("copy.dat").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  struct Refused {
    const char *from, *to, *reason;
  } refused[] = {{"from.dat", "there.dat", "there.dat: File exists"},
                 {"from.dat", "link.dat", "link.dat: File exists"},
                 {"none.dat", "new.dat", "none.dat: No such file or directory"},
                 {"from.dat", "none/new.dat", "none/new.dat: No such file or directory"}};
  for (const Refused& r : refused) {
    EXPECT_FALSE(copyFile(path(r.from), path(r.to), 0644, reason)) << r.to;
    EXPECT_EQ(reason, folder_ + "/" + r.reason);
  }
  EXPECT_EQ(contents(path("there.dat")), "the user's");
  EXPECT_TRUE(writeNewFile(path("new.dat"), "01\r\n", 0600));
  EXPECT_EQ(contents(path("new.dat")), "01\r\n");
  EXPECT_FALSE(writeNewFile(path("there.dat"), "replaced", 0600));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(contents(path("there.dat")), "the user's");
  ::umask(mask);
  EXPECT_EQ(names(), "copy.dat from.dat link.dat new.dat there.dat ");
}

// A folder goes with its files and links, the links' targets stay; a folder within keeps
// it there.
TEST_F(FileOperations, AFolderGoesWithItsFilesButNotWhatItsLinksPointTo) {
  ::mkdir(path("run").c_str(), 0700);
  put(path("run/anninn1.dat"), "01");
  put(path("run/run.log"), "");
  put(path("kept.dat"), "kept");
  ASSERT_EQ(::symlink(path("kept.dat").c_str(), path("run/link").c_str()), 0);
  EXPECT_TRUE(removeFolder(path("run")));
  EXPECT_EQ(names(), "kept.dat ");
  EXPECT_EQ(contents(path("kept.dat")), "kept");
  ::mkdir(path("outer").c_str(), 0700);
  ::mkdir(path("outer/inner").c_str(), 0700);
  put(path("outer/file"), "x");
  EXPECT_FALSE(removeFolder(path("outer")));
  EXPECT_EQ(names(), "kept.dat outer ");
  EXPECT_FALSE(removeFolder(path("none")));
}

void interrupted(int) {}

// A read that a signal interrupts before anything came waits on for its bytes, as a write
// carries on, instead of failing with EINTR.
TEST(RetriedCalls, ASignalDoesNotEndAReadOrAWrite) {
  struct sigaction action {}, before {};
  action.sa_handler = interrupted;  // no SA_RESTART: the system call would fail with EINTR
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::pthread_kill(reader, SIGUSR1);
    }
    EXPECT_TRUE(writeAll(ends[1], "1"));
  });
  char byte = 0;
  EXPECT_EQ(readSome(ends[0], &byte, 1), 1);
  EXPECT_EQ(byte, '1');
  writer.join();
  EXPECT_TRUE(closeFile(ends[0]));
  EXPECT_TRUE(closeFile(ends[1]));
  ::sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
