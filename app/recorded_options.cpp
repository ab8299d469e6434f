/*
 * Keeps the options a recording was made with in a text file beside it, one per line, and builds
 * the command line of its replay from them. Writing turns the parsed command line into lines and
 * names on standard error the options that are not kept. Replaying puts the recording on standard
 * input and places the kept options before the words given now.
 */
#include "app/recorded_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/workspace.h"
#include "platform/system/file_operations.h"
#include "platform/system/file_rules.h"
#include "platform/system/ways_out.h"

// With a null `left`, an option that cannot be kept is dropped without a word.
std::vector<std::string> recordedOptions(const CommandLine& cli, std::vector<std::string>* left) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : cli.settings) lines.push_back("--set=" + name + "=" + value);
  // Only what a replay may take from a recording passed around: the editor on a file of
  // the current folder, the start screen on the default folder of whoever replays it.
  if (cli.tool.tool == PatternTool::kEdit) {
    const std::string line = "--edit-patterns=" + cli.tool.file;
    if (recordedOptionLine(line, false)) {
      lines.push_back(line);
    } else if (left != nullptr) {
      left->push_back("--edit-patterns " + cli.tool.file);
    }
  }
  if (cli.workspace) {
    if (cli.workspaceFolder == defaultWorkspaceFolder()) {
      lines.emplace_back("--workspace");
    } else if (left != nullptr) {
      left->push_back("--workspace " + cli.workspaceFolder);
    }
  }
  // Element 0 is never written, and "--" only when something follows it: p, a, b gives the lines
  // --, a, b.
  if (cli.arguments.size() > 1) {
    lines.emplace_back("--");
    for (std::size_t i = 1; i < cli.arguments.size(); ++i) lines.emplace_back(cli.arguments[i]);
  }
  return lines;
}

bool writeRecordedOptions(const std::string& recordFile, const CommandLine& cli, std::string& error) {
  std::vector<std::string> left;
  const std::vector<std::string> lines = recordedOptions(cli, &left);
  std::string text;
  for (const std::string& line : lines) {
    // Lines are checked before the file is opened, so a value with a line end, which would read
    // back as two lines, leaves an existing file untouched.
    if (line.find_first_of("\r\n") != std::string::npos) {
      error = "an option holds a line end and cannot be kept one per line";
      return false;
    }
    text += line + "\n";
  }
  const std::string path = recordFile + ".args";
  ReplacedFile file;
  if (!file.open(path, error) || !file.write(text, error) || !file.commit(error)) {
    error = path + ": " + error;
    return false;
  }
  for (const std::string& option : left) {
    std::fprintf(stderr, "%s: %s.args does not keep %s (a replay takes no file or folder from "
                 "elsewhere): give it again to --replay\n", programName(), recordFile.c_str(),
                 option.c_str());
  }
  return true;
}

namespace {

// FILE.args: the options a recording was made with, each a line --record writes; false
// with the reason (the line's number) for any other line.
bool readRecordedOptions(const std::string& path, std::vector<std::string>& recorded,
                         std::vector<std::string>& arguments, bool& missing, std::string& error) {
  std::string reason;
  const int fd = openPlainFile(path, reason);
  // Absence is recognised by openPlainFile's exact words; it counts as success, with both lists
  // left empty.
  missing = fd < 0 && reason == "no such file";
  if (fd < 0) {
    if (!missing) error = "--replay: " + path + ": " + reason;
    return missing;
  }
  std::string text;
  char block[4096];
  ssize_t got = 0;
  // The size is tested before each append, so the text outgrows the limit by at most one block of
  // 4096 bytes, however long the file is.
  while ((got = readSome(fd, block, sizeof block)) > 0 && text.size() <= kLargestRecordedOptions) {
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (got < 0 || text.size() > kLargestRecordedOptions) {
    error = "--replay: " + path + (got < 0 ? " cannot be read" : " is larger than a recording's options");
    return false;
  }
  if (const int line = firstForeignLine(text); line != 0) {
    std::size_t start = 0;
    for (int skipped = 1; skipped < line; ++skipped) start = text.find('\n', start) + 1;
    const std::string shown = text.substr(start, std::min<std::size_t>(text.find('\n', start) - start, 80));
    error = "--replay: " + path + ", line " + std::to_string(line) + ": '" + shown +
            "' is not an option that --record writes; nothing is replayed";
    return false;
  }
  bool afterOptions = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first "--" separates; a later one is kept as a program argument.
    if (!afterOptions && line == "--") {
      afterOptions = true;
    } else if (!line.empty()) {
      (afterOptions ? arguments : recorded).push_back(line);
    }
  }
  return true;
}

}  // namespace

// `words` is changed only after the last step that can fail, so on false it is as the caller left
// it.
bool prepareReplay(const std::string& replayFile, int argc, char** argv, std::vector<std::string>& words,
                   bool& missingArgs, std::string& error) {
  std::string reason;
  const int keys = openPlainFile(replayFile, reason);
  if (keys < 0) {
    error = "--replay " + replayFile + ": " + reason;
    return false;
  }
  std::vector<std::string> recorded, arguments;
  if (!readRecordedOptions(replayFile + ".args", recorded, arguments, missingArgs, error)) {
    ::close(keys);
    return false;
  }
  // Standard input is replaced only once both files are accepted; an earlier refusal leaves it
  // alone.
  if (::dup2(keys, STDIN_FILENO) < 0) {
    error = "--replay " + replayFile + ": " + std::strerror(errno);
    ::close(keys);
    return false;
  }
  ::close(keys);
  words.assign({argc > 0 ? argv[0] : "zorvane", "--headless"});
  words.insert(words.end(), recorded.begin(), recorded.end());
  // The recorded program arguments come after the given words, behind an end of options
  // of their own unless the given words already hold one.
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    ended = ended || std::strcmp(argv[i], "--") == 0;
    words.emplace_back(argv[i]);
  }
  // With --set=a=1 and the argument x kept, the given words --replay f make --headless --set=a=1
  // --replay f -- x; had they ended in -- y, x would just follow y.
  if (!arguments.empty() && !ended) words.emplace_back("--");
  words.insert(words.end(), arguments.begin(), arguments.end());
  return true;
}
