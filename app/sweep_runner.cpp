#include "app/sweep_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/file_operations.h"
#include "platform/system/run_files.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

constexpr const char* kFolderPrefix = "zorvane-sweep-";

std::string temporaryBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && base[0] == '/' ? base : "/tmp";
}

// The pid in "zorvane-sweep-PID-XXXXXX", or 0.
pid_t sweepOfFolder(const char* name) {
  const std::size_t prefix = std::strlen(kFolderPrefix);
  if (std::strncmp(name, kFolderPrefix, prefix) != 0) return 0;
  long long pid = 0;
  const char* at = name + prefix;
  for (; *at >= '0' && *at <= '9' && pid < 1000000000; ++at) pid = pid * 10 + (*at - '0');
  return *at == '-' && at != name + prefix ? static_cast<pid_t>(pid) : 0;
}

// The folders in `base` of sweeps whose process is gone (killed, as a rule), when they
// belong to this user.
void removeDeadSweepsFolders(const std::string& base) {
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = sweepOfFolder(entry->d_name);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string folder = base + "/" + entry->d_name;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()) {
      dead.push_back(folder);
    }
  }
  ::closedir(dir);
  for (const std::string& folder : dead) removeFolder(folder);
}

struct Child {
  pid_t pid = -1;
  std::size_t run = 0;
  std::string folder;
};

// SIGCHLD is waited for, never handled; a handler of its own keeps it from being ignored.
void ignoreNothing(int) {}

class Sweep {
 public:
  Sweep(const SweepRunner& runner, const std::vector<std::string>& names, std::vector<SweepRun>& runs)
      : runner_(runner), names_(names), runs_(runs), finished_(runs.size(), false) {}

  int run() {
    sigset_t signals;
    takeSignals(signals);
    writeSweepHeader(stdout, names_);
    checkOutput();
    const int jobs = runner_.jobs > 0 ? runner_.jobs
                                      : std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
    onTerminal_ = ::isatty(STDERR_FILENO) == 1;
    std::size_t next = 0;
    while (true) {
      while (next < runs_.size() && static_cast<int>(children_.size()) < jobs && signal_ == 0 &&
             failure_.empty()) {
        start(next++);
      }
      showProgress();
      if (children_.empty()) break;
      siginfo_t info;
      const int number = ::sigwaitinfo(&signals, &info);
      if (number == SIGINT || number == SIGTERM || number == SIGHUP) stopFor(number);
      reapChildren();
    }
    if (onTerminal_) std::fputc('\n', stderr);
    writeFinishedRows(true);
    ::sigprocmask(SIG_SETMASK, &startMask_, nullptr);
    return ending();
  }

 private:
  // The signals that stop the sweep, and the end of each Run, are waited for; none comes
  // between a look at the Runs and the wait. One the sweep was started ignoring (nohup)
  // stays ignored.
  void takeSignals(sigset_t& signals) {
    sigemptyset(&signals);
    sigaddset(&signals, SIGCHLD);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction before {};
      if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) sigaddset(&signals, number);
    }
    ::sigprocmask(SIG_BLOCK, &signals, &startMask_);
    struct sigaction action {};
    action.sa_handler = ignoreNothing;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);  // a closed standard output is a write error like any other
  }

  int ending() const {
    const std::size_t finished = static_cast<std::size_t>(std::count(finished_.begin(), finished_.end(), true));
    if (signal_ != 0) {
      std::fprintf(stderr, "%s: --sweep interrupted after %zu of %zu Runs\n", runner_.programName,
                   finished, runs_.size());
      return 128 + signal_;
    }
    if (!failure_.empty()) {
      std::fprintf(stderr, "%s: --sweep stopped after %zu of %zu Runs: %s\n", runner_.programName,
                   finished, runs_.size(), failure_.c_str());
      return 1;
    }
    return 0;
  }

  // The first signal ends the Runs politely, a second one at once.
  void stopFor(int number) {
    if (signal_ == 0) signal_ = number;
    endChildren(signalsSent_++ == 0 ? SIGTERM : SIGKILL);
  }

  void endChildren(int number) {
    for (const Child& child : children_) ::kill(-child.pid, number);
  }

  // The sweep cannot go on: the Runs under way end too.
  void fail(const std::string& reason) {
    if (!failure_.empty()) return;
    failure_ = reason;
    endChildren(SIGTERM);
  }

  void checkOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      fail(std::string("standard output cannot be written (") + std::strerror(errno) + ")");
      noteStandardOutputFailureTold();
    }
  }

  void start(std::size_t index) {
    const std::string base = temporaryBase();
    std::string folder = base + "/" + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
      fail("no temporary folder in " + base + " (" + std::strerror(errno) + ")");
      return;
    }
    std::string reason;
    for (const char* name : {kTrainingSetFile, kTestSetFile}) {
      if (!copyFile(name, folder + "/" + name, 0644, reason)) {
        fail("the pattern files cannot be copied (" + reason + ")");
        removeFolder(folder);
        return;
      }
    }
    // Everything the child needs is made before it exists: after fork it only changes
    // folder, redirects and starts the program.
    std::vector<std::string> words = sweepRunWords(runner_.settings, names_, runs_[index]);
    words.insert(words.begin(), runner_.programName);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string log = folder + "/run.log";
    const pid_t pid = ::fork();
    if (pid < 0) {
      fail(std::string("a Run cannot be started (") + std::strerror(errno) + ")");
      removeFolder(folder);
      return;
    }
    if (pid == 0) {
      ::setpgid(0, 0);
      ::signal(SIGPIPE, SIG_DFL);
      ::sigprocmask(SIG_SETMASK, &startMask_, nullptr);
      const int input = ::open("/dev/null", O_RDONLY);
      const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(folder.c_str()) != 0 || input < 0 || output < 0) ::_exit(127);
      ::dup2(input, STDIN_FILENO);
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
      ::execv(runner_.program.c_str(), argv.data());
      ::execv("/proc/self/exe", argv.data());
      ::execvp(runner_.startedAs, argv.data());
      ::_exit(127);
    }
    ::setpgid(pid, pid);  // as the child does, whichever comes first
    children_.push_back(Child{pid, index, folder});
  }

  void reapChildren() {
    int status = 0;
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) finish(pid, status);
  }

  // The Run of a child that ended: its row, or why the sweep stops. The child is gone
  // from the list first, so no signal reaches its reused pid.
  void finish(pid_t pid, int status) {
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [pid](const Child& c) { return c.pid == pid; });
    if (found == children_.end()) return;
    const Child child = *found;
    children_.erase(found);
    SweepRun& run = runs_[child.run];
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A Run ended by the sweep's stop is not finished; one that could not write its files
    // says nothing of its setting.
    const bool ended = signalsSent_ > 0 || !failure_.empty();
    if (code == kDiskWriteError) {
      // On a full disk even its log may be empty.
      const std::string said = lastLogLine(child.folder);
      fail("a Run cannot write its files in " + temporaryBase() + " (" +
           (said.empty() ? "exit code 101, a disk write error" : said) + ")");
    } else if (!(ended && WIFSIGNALED(status))) {
      run.exitCode = code;
      if (code == 0) {
        std::string missing;
        run.summarised = summariseRun(child.folder, run.summary, missing);
      } else if (!ended) {
        if (onTerminal_) std::fputc('\n', stderr);
        reportFailedRun(runner_.programName, names_, run, child.folder);
      }
      finished_[child.run] = true;
    }
    removeFolder(child.folder);
    writeFinishedRows(false);
  }

  // The rows of the finished Runs in the grid's order: up to the first Run still to
  // finish, or at the end all that finished.
  void writeFinishedRows(bool all) {
    for (; written_ < runs_.size(); ++written_) {
      if (!finished_[written_]) {
        if (!all) break;
        continue;
      }
      writeSweepRow(stdout, runs_[written_]);
    }
    checkOutput();
  }

  void showProgress() const {
    if (!onTerminal_) return;
    const std::size_t finished = static_cast<std::size_t>(std::count(finished_.begin(), finished_.end(), true));
    std::fprintf(stderr, "\r%s: sweep: %zu of %zu Runs done, %zu running\033[K", runner_.programName,
                 finished, runs_.size(), children_.size());
    std::fflush(stderr);
  }

  const SweepRunner& runner_;
  const std::vector<std::string>& names_;
  std::vector<SweepRun>& runs_;
  std::vector<bool> finished_;
  std::vector<Child> children_;
  std::size_t written_ = 0;
  sigset_t startMask_{};
  int signal_ = 0;
  int signalsSent_ = 0;
  std::string failure_;
  bool onTerminal_ = false;
};

}  // namespace

int makeSweepRuns(const SweepRunner& runner, const std::vector<std::string>& names,
                  std::vector<SweepRun>& runs) {
  for (const char* name : {kTrainingSetFile, kTestSetFile}) {
    if (::access(name, R_OK) != 0) {
      std::fprintf(stderr, "%s: --sweep: %s cannot be read (%s): the Runs need it\n",
                   runner.programName, name, std::strerror(errno));
      return 1;
    }
  }
  removeDeadSweepsFolders(temporaryBase());
  return Sweep(runner, names, runs).run();
}
