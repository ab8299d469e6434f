// The rules of the files our tools and options read and write: a reader takes only a
// plain file, and a writer replaces only an empty file or one of the kind it writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// "" when `name` is a plain file or no file at all (its reader then reports it missing);
// otherwise "NAME: not a plain file (a folder)", "(a named pipe)", "(a device)", found
// without blocking: a stat, then an open that does not wait, and a stat of what was opened.
std::string notPlainFile(const std::string& name);
// The open descriptor of the plain file `name` (read only, blocking again), or -1 with
// the reason: "not a plain file (...)", "no such file", "permission denied", ...
int openPlainFile(const std::string& name, std::string& reason);

// --check's judgement of a file's characters: a pattern file holds no more other
// characters than cells ("0" and "1"); line ends, blanks, tabs and the end mark count as
// neither.
struct PatternCharacters {
  long long cells = 0, others = 0, bytes = 0;
  void count(char byte) {
    ++bytes;
    if (byte == '0' || byte == '1') {
      ++cells;
    } else if (byte != '\r' && byte != '\n' && byte != ' ' && byte != '\t' && byte != 26) {
      ++others;
    }
  }
  bool patternFile() const { return others <= cells; }
  // "not a pattern file (N of its M characters are neither 0 nor 1)"
  std::string refusal() const;
};
// The characters of the open file from where it stands to its end; false when it cannot
// be read (errno says why).
bool countPatternCharacters(int fd, PatternCharacters& characters);

// What a writer writes, which decides what it may replace.
enum class OutputKind { kPatterns, kPng, kGif, kReport, kRecording };

// The line of --report's page that marks it as ours, in its head.
inline constexpr const char* kReportMarker = "<meta name=\"generator\" content=\"zorvane --report\">";

// The largest FILE.args that is a recording's options.
inline constexpr std::size_t kLargestRecordedOptions = 64 * 1024;
// Whether a line of a recording's FILE.args is one --record writes: "--set=NAME=VALUE",
// "--workspace", "--edit-patterns=NAME" of a file in the current folder, "--", and after
// "--" (`afterEnd`) the program's arguments.
bool recordedOptionLine(std::string_view line, bool afterEnd);
// The first line (from 1) of `text` that is no recorded option, or 0 when all are.
int firstForeignLine(std::string_view text);

// The same file: the same device and inode where both exist, the same lexically
// normalised absolute path where neither does.
bool sameFile(const std::string& a, const std::string& b);

// "" when `destination` may be written as `kind` by a command that reads `inputs`:
// it is no such file, an empty plain file (a device too, for an animated picture) or a
// file of the kind written; it is none of the inputs; and, for the session's own records
// (every kind but kPatterns), none of the Run's files in the current folder. Otherwise
// the refusal, naming the file and what it holds, ending "it is left as it was".
std::string refusedOutput(const std::string& destination, OutputKind kind,
                          const std::vector<std::string>& inputs = {});
