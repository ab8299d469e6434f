/*
 * Turns a parsed command line into text with one option per line, and that text back into a
 * command line. On the way out, the settings become lines, the lines are checked, and then the
 * .args file is written. On the way back, the first "--" parts the options from the program's
 * arguments, and the caller's own words go between the two. prepareReplay also puts the key file
 * on descriptor 0, so it has to run before standard input is read.
 */
#include "app/recorded_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<std::string> recordedOptions(const CommandLine& cli) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : cli.settings) lines.push_back("--set=" + name + "=" + value);
  if (cli.tool.tool == PatternTool::kEdit) lines.push_back("--edit-patterns=" + cli.tool.file);
  // The start screen's keys are in the recording: the replay shows it again, on the
  // folder the session had (made absolute by then).
  if (cli.workspace) lines.push_back("--workspace=" + cli.workspaceFolder);
  // Entry 0 is skipped, so a list of one entry gets no separator.
  if (cli.arguments.size() > 1) {
    lines.emplace_back("--");
    for (std::size_t i = 1; i < cli.arguments.size(); ++i) lines.emplace_back(cli.arguments[i]);
  }
  return lines;
}

bool writeRecordedOptions(const std::string& recordFile, const CommandLine& cli, std::string& error) {
  const std::vector<std::string> lines = recordedOptions(cli);
  // The check comes before fopen, so a refused option leaves an existing .args file untouched. A
  // line end inside a value would come back as two lines.
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) {
      error = "an option holds a line end and cannot be kept one per line";
      return false;
    }
  }
  const std::string path = recordFile + ".args";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  const bool written = std::ferror(out) == 0;
  // fclose flushes what is still buffered, so it can fail after clean writes. It stands first in
  // the condition so that the file is closed either way.
  if (std::fclose(out) != 0 || !written) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool prepareReplay(const std::string& replayFile, int argc, char** argv, std::vector<std::string>& words,
                   bool& missingArgs, std::string& error) {
  const int keys = ::open(replayFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (keys < 0) {
    error = "--replay " + replayFile + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> recorded, arguments;
  missingArgs = false;
  const std::string path = replayFile + ".args";
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    std::string line;
    bool afterOptions = false;
    for (int c = 0; (c = std::fgetc(in)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A later "--" is an ordinary argument: the lines "--set=A=1", "--", "x", "--" give one
      // option and the arguments "x" and "--".
      if (!afterOptions && line == "--") {
        afterOptions = true;
      } else if (!line.empty()) {
        (afterOptions ? arguments : recorded).push_back(line);
      }
      line.clear();
    }
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
      ::close(keys);
      error = "--replay: " + path + " cannot be read";
      return false;
    }
  } else if (errno == ENOENT) {
    missingArgs = true;
  } else {
    ::close(keys);
    error = "--replay: " + path + ": " + std::strerror(errno);
    return false;
  }
  if (::dup2(keys, STDIN_FILENO) < 0) {
    error = "--replay " + replayFile + ": " + std::strerror(errno);
    ::close(keys);
    return false;
  }
  ::close(keys);
  words.assign({argc > 0 ? argv[0] : "zorvane", "--headless"});
  // With "--set=A=1", "--" and "x" recorded and "--set=A=2" given, the words end as --set=A=1
  // --set=A=2 -- x.
  words.insert(words.end(), recorded.begin(), recorded.end());
  // The recorded program arguments come after the given words, behind an end of options
  // of their own unless the given words already hold one.
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    ended = ended || std::strcmp(argv[i], "--") == 0;
    words.emplace_back(argv[i]);
  }
  if (!arguments.empty() && !ended) words.emplace_back("--");
  words.insert(words.end(), arguments.begin(), arguments.end());
  return true;
}
