#include "app/workspace.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/command_line.h"
#include "app/start_up.h"
#include "platform/system/file_operations.h"
#include "platform/system/program_folder.h"
#include "platform/system/run_files.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

extern char** environ;

#ifndef ZORVANE_EXAMPLES_DIR
#define ZORVANE_EXAMPLES_DIR "../share/zorvane/examples"
#endif
#ifndef ZORVANE_SOURCE_EXAMPLES_DIR
#define ZORVANE_SOURCE_EXAMPLES_DIR "../examples"
#endif

namespace fs = std::filesystem;

namespace {

// An ARGS or DESCRIPTION file larger than this is no such file.
constexpr std::uintmax_t kLargestSmallFile = 4096;
// An installed example's file is copied whole; none is near this.
constexpr std::uintmax_t kLargestExampleFile = 16 << 20;
// xdg-user-dir answers at once; one that does not is not waited for.
constexpr int kAnswerMilliseconds = 2000;


bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The bytes of a regular file of at most `largest` bytes; false for anything else. Read
// with the system's calls: the streams' number parsing would come along in the page.
bool readWholeFile(const fs::path& path, std::uintmax_t largest, std::string& bytes) {
  std::error_code error;
  bytes.clear();
  if (!isFile(path) || fs::file_size(path, error) > largest || error) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = readSome(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= largest) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  closeFile(fd);
  return got == 0 && bytes.size() <= largest;
}

// The first line of a small text file, without its line end.
std::string firstLine(const fs::path& path) {
  std::string text;
  if (!readWholeFile(path, kLargestSmallFile, text)) return "";
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// An executable of that name in an absolute folder of PATH; a relative entry (the
// current folder) is never searched.
std::string findInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (entry.empty() || entry.front() != '/') continue;
    const std::string candidate = std::string(entry) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// What `xdg-user-dir DOCUMENTS` writes, started without a shell, with no input, its
// complaints discarded; empty when it cannot be run or does not answer in time.
std::string askForDocumentsFolder() {
  const std::string tool = findInPath("xdg-user-dir");
  if (tool.empty()) return "";
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* const arguments[] = {const_cast<char*>("xdg-user-dir"), const_cast<char*>("DOCUMENTS"),
                             nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string answer;
  if (spawned == 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd wait{pipeEnds[0], POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[512];
      const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
      if (answer.size() > PATH_MAX) break;
    }
    // Ended, or made to end: the child is never left behind.
    if (::waitpid(child, nullptr, WNOHANG) == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  ::close(pipeEnds[0]);
  return answer;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* user = ::getpwuid(::getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') return user->pw_dir;
  return "/";
}

// The reason of the last failed system call, as the user reads it.
std::string lastReason() { return std::strerror(errno); }

// Writes `bytes` to a new file at `path` with `mode` (the umask applies); a file that is
// not written whole is removed again.
bool writeNewFile(const fs::path& path, const std::string& bytes, mode_t mode,
                  std::string& reason) {
  if (::writeNewFile(path.string(), bytes, mode)) return true;
  reason = lastReason();
  return false;
}

// The permission bits of an example's file or folder.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
}

// Copies `from` to `to` unless `to` exists. The copy is made under a passing name and
// then linked into place, so that a copy cut short never stands as the user's file;
// where the file system links nothing, it is written in place, created only if missing.
bool copyIfMissing(const fs::path& from, const fs::path& to, std::string& reason) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error))) return true;
  if (!isFile(from) || fs::file_size(from, error) > kLargestExampleFile || error ||
      ::access(from.c_str(), R_OK) != 0) {
    reason = "it cannot be read";
    return false;
  }
  std::string said;
  if (copyFile(from.string(), to.string(), modeOf(from), said) || errno == EEXIST) return true;
  reason = lastReason();
  return false;
}

// The workspace remembers, one "EXAMPLE/FILE" a line, every example file it has copied
// (or found there already), so that what the user deletes stays deleted.
constexpr const char* kStateFile = ".zorvane-copied";
constexpr std::uintmax_t kLargestStateFile = 1 << 20;

std::set<std::string> readState(const fs::path& folder) {
  std::set<std::string> copied;
  std::string text;
  if (!readWholeFile(folder / kStateFile, kLargestStateFile, text)) return copied;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) copied.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return copied;
}

// Written whole under a passing name and renamed over the last one.
bool writeState(const fs::path& folder, const std::set<std::string>& copied, std::string& reason) {
  std::string text;
  for (const std::string& line : copied) text += line + "\n";
  const fs::path passing = folder / (std::string(kStateFile) + "." + std::to_string(::getpid()));
  ::unlink(passing.c_str());
  if (!writeNewFile(passing, text, 0666, reason)) return false;
  if (::rename(passing.c_str(), (folder / kStateFile).c_str()) == 0) return true;
  reason = lastReason();
  ::unlink(passing.c_str());
  return false;
}

// A new example folder: made whole under a passing name beside it, then renamed into
// place; removed again when a file could not be copied.
bool copyNewExample(const fs::path& example, const std::vector<fs::path>& files,
                    const fs::path& target, std::string& reason) {
  const fs::path passing = target.parent_path() / (".zorvane-copy-" + std::to_string(::getpid()) +
                                                   "-" + target.filename().string());
  std::error_code ignored;
  fs::remove_all(passing, ignored);
  if (::mkdir(passing.c_str(), modeOf(example)) != 0) {
    reason = lastReason();
    return false;
  }
  bool whole = true;
  for (const fs::path& file : files) {
    whole = copyIfMissing(file, passing / file.filename(), reason);
    if (!whole) break;
  }
  if (whole && ::rename(passing.c_str(), target.c_str()) == 0) return true;
  // A folder that came meanwhile is the user's: it stays, the copy goes.
  const bool cameMeanwhile = whole && (errno == EEXIST || errno == ENOTEMPTY);
  if (whole && !cameMeanwhile) reason = lastReason();
  fs::remove_all(passing, ignored);
  return cameMeanwhile;
}

// Makes `folder` when missing; the private one (in /tmp, which others can write) only as
// a folder of this user's that no one else may enter.
bool makeUsableFolder(const std::string& folder, bool privateFolder, std::string& reason) {
  std::error_code failure;
  if (privateFolder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = "cannot be made (" + lastReason() + ")";
      return false;
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
      reason = "is not a folder of this user's alone";
      return false;
    }
  } else {
    fs::create_directories(folder, failure);
  }
  std::error_code ignored;
  if (fs::exists(folder, ignored) && !isFolder(folder)) {
    reason = "cannot be made (a file has that name)";
    return false;
  }
  if (!isFolder(folder)) {
    reason = "cannot be made (" + (failure ? failure.message() : std::string("a file has that name")) + ")";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    reason = errno == EROFS || errno == EACCES ? "is read-only" : "cannot be written (" + lastReason() + ")";
    return false;
  }
  return true;
}

std::string privateTemporaryFolder() { return "/tmp/zorvane-" + std::to_string(::getuid()); }

WorkspaceChoice theChoice;

bool isOptionWord(std::string_view word, std::string_view name) {
  return word == name || (word.size() > name.size() && word.substr(0, name.size()) == name &&
                          word[name.size()] == '=');
}

}  // namespace

std::string acceptedDocumentsAnswer(std::string_view answer) {
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.remove_suffix(1);
  if (answer.empty() || answer.front() != '/' || answer.find('\n') != std::string_view::npos ||
      answer.find('\0') != std::string_view::npos) {
    return "";
  }
  const std::string folder(answer);
  return isFolder(folder) ? folder : "";
}

std::string defaultWorkspaceFolder() {
  std::string documents = acceptedDocumentsAnswer(askForDocumentsFolder());
  if (documents.empty()) documents = homeFolder();
  if (documents.size() > 1 && documents.back() == '/') documents.pop_back();
  return (documents == "/" ? "" : documents) + "/Zorvane";
}

std::string examplesFolder() {
  const std::string folder = programFolder();
  if (folder.empty()) return "";
  const std::string installed = folder + ZORVANE_EXAMPLES_DIR;
  if (isFolder(installed)) return installed;
  // A program in its build folder, which CMake's cache marks.
  const std::string source = folder + ZORVANE_SOURCE_EXAMPLES_DIR;
  if (isFile(folder + "CMakeCache.txt") && isFolder(source)) return source;
  return "";
}

bool prepareWorkspace(const std::string& folder, const std::string& examples, std::string& error) {
  std::string reason;
  if (!makeUsableFolder(folder, folder == privateTemporaryFolder(), reason)) {
    error = "the workspace " + folder + " " + reason;
    return false;
  }
  return copyExamples(folder, examples, error);
}

bool copyExamples(const std::string& folder, const std::string& examples, std::string& error) {
  if (examples.empty()) return true;
  std::set<std::string> copied = readState(folder);
  const std::size_t known = copied.size();
  std::error_code failure;
  std::vector<fs::path> examplePaths;
  for (const auto& example : fs::directory_iterator(examples, failure)) {
    if (example.is_directory(failure)) examplePaths.push_back(example.path());
  }
  std::sort(examplePaths.begin(), examplePaths.end());
  std::string reason;
  bool whole = true;
  for (const fs::path& example : examplePaths) {
    const std::string name = example.filename().string();
    // The files not copied before: one the user has deleted since is not among them.
    std::vector<fs::path> wanted;
    for (const auto& file : fs::directory_iterator(example, failure)) {
      if (file.is_regular_file(failure) && copied.count(name + "/" + file.path().filename().string()) == 0) {
        wanted.push_back(file.path());
      }
    }
    if (wanted.empty()) continue;
    const fs::path target = fs::path(folder) / name;
    const auto targetStatus = fs::symlink_status(target, failure);
    if (!fs::exists(targetStatus)) {
      whole = copyNewExample(example, wanted, target, reason);
    } else if (fs::is_directory(targetStatus)) {
      for (const fs::path& file : wanted) {
        whole = copyIfMissing(file, target / file.filename(), reason);
        if (!whole) break;
        copied.insert(name + "/" + file.filename().string());
      }
    } else {
      continue;  // a file of the user's has the name
    }
    if (!whole) {
      error = "the example " + name + " could not be copied into " + folder + " (" + reason + ")";
      break;
    }
    for (const fs::path& file : wanted) copied.insert(name + "/" + file.filename().string());
  }
  if (copied.size() != known && !writeState(folder, copied, reason) && whole) {
    error = "the workspace " + folder + " cannot keep its list of examples (" + reason + ")";
    return false;
  }
  return whole;
}

std::vector<std::string> workspaceCandidates() {
  const std::string home = homeFolder() == "/" ? "" : homeFolder();
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string data =
      dataHome != nullptr && dataHome[0] == '/' ? dataHome : home + "/.local/share";
  std::vector<std::string> candidates;
  for (const std::string& folder : {defaultWorkspaceFolder(), home + "/Zorvane",
                                    data + "/zorvane/Zorvane", privateTemporaryFolder()}) {
    if (std::find(candidates.begin(), candidates.end(), folder) == candidates.end()) {
      candidates.push_back(folder);
    }
  }
  return candidates;
}

WorkspaceChoice chooseWorkspace(const std::vector<std::string>& candidates,
                                const std::string& examples) {
  WorkspaceChoice choice;
  for (const std::string& folder : candidates) {
    std::string reason;
    if (!makeUsableFolder(folder, folder == privateTemporaryFolder(), reason)) {
      choice.refused.emplace_back(folder, reason);
      continue;
    }
    choice.folder = folder;
    copyExamples(folder, examples, choice.copyProblem);
    break;
  }
  return choice;
}

std::string prepareTheWorkspaceFolder(const std::string& named) {
  std::vector<std::string> candidates;
  if (named.empty()) {
    candidates = workspaceCandidates();
  } else {
    std::error_code failure;
    const fs::path folder = fs::absolute(named, failure);
    std::string taken = failure ? named : folder.lexically_normal().string();
    while (taken.size() > 1 && taken.back() == '/') taken.pop_back();
    candidates.push_back(taken);
  }
  theChoice = chooseWorkspace(candidates, examplesFolder());
  for (const auto& [folder, reason] : theChoice.refused) {
    std::fprintf(stderr, "%s: the workspace %s %s\n", programName(), folder.c_str(), reason.c_str());
  }
  if (!theChoice.copyProblem.empty()) {
    std::fprintf(stderr, "%s: %s\n", programName(), theChoice.copyProblem.c_str());
  }
  return theChoice.folder;
}

const WorkspaceChoice& workspaceChoice() { return theChoice; }

std::vector<WorkspaceEntry> workspaceEntries(const std::string& folder,
                                             const std::string& examples) {
  std::vector<WorkspaceEntry> entries;
  std::error_code failure;
  for (const auto& sub : fs::directory_iterator(folder, failure)) {
    const std::string name = sub.path().filename().string();
    if (name.empty() || name[0] == '.' || !sub.is_directory(failure)) continue;
    const bool example = !examples.empty() && isFolder(examples + "/" + name);
    if (!example && !isFile(sub.path() / kTrainingSetFile)) continue;
    entries.push_back({name, firstLine(sub.path() / "DESCRIPTION")});
  }
  std::sort(entries.begin(), entries.end(),
            [](const WorkspaceEntry& a, const WorkspaceEntry& b) { return a.name < b.name; });
  return entries;
}

bool readFolderOptions(const std::string& folder, FolderOptions& options, std::string& error) {
  options = FolderOptions{};
  const fs::path file = fs::path(folder) / "ARGS";
  std::error_code failure;
  if (!fs::exists(fs::symlink_status(file, failure))) return true;
  std::string text;
  if (!readWholeFile(file, kLargestSmallFile, text)) {
    error = "its ARGS is no small text file";
    return false;
  }
  std::vector<std::string> words;
  std::string word;
  for (const char character : text + ' ') {
    if (character == ' ' || character == '\t' || character == '\n' || character == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(character);
    }
  }
  // Only what sets the Run's parameters and its pace: an option that names a file or
  // changes how the program runs is not for a folder to choose.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--set" || word == "--delay") {
      ++i;
    } else if (!isOptionWord(word, "--set") && !isOptionWord(word, "--delay")) {
      error = "its ARGS may hold only --set and --delay, not '" + word + "'";
      return false;
    }
  }
  std::vector<char*> argv{const_cast<char*>(programName())};
  for (std::string& word : words) argv.push_back(word.data());
  CommandLine parsed;
  if (!parseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed, error)) {
    error = "its ARGS: " + error;
    return false;
  }
  if (!checkStartUpSettings(parsed.settings, error)) {
    error = "its ARGS: " + error;
    return false;
  }
  options.settings = parsed.settings;
  options.delayGiven = parsed.delayGiven;
  options.delay = parsed.window.delay;
  return true;
}

void noteMissingTrainingSet(int errorNumber, std::string& note) {
  if (errorNumber != kFileNotFound || ::access(kTrainingSetFile, F_OK) == 0) return;
  std::error_code failure;
  const std::string here = fs::current_path(failure).string();
  note = std::string("There is no ") + kTrainingSetFile + " in " + (failure ? "this folder" : here) +
         ". \"" + programName() + " --workspace\" offers the examples to start in.";
}
