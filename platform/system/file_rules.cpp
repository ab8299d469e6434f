/*
 * Judges files by their type and first bytes, so that readers and writers can be refused before
 * they touch the wrong one. Readers go through openPlainFile, which yields a descriptor for a
 * regular file alone; the look into a file's contents goes the same way. A writer's destination
 * passes refusedOutput, which compares it with the command's inputs, then with the Run's files,
 * and last with the kind of data it already holds. Answers are sentences for the user, an empty
 * one meaning no objection, and no state is kept between calls.
 */
#include "platform/system/file_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/system/file_operations.h"
#include "platform/system/run_files.h"

namespace {

// Every file a Run reads or writes in its folder.
const char* const kRunFiles[] = {
    kTrainingSetFile, kTestSetFile, kTrainingHiddenFile, kTrainingOutputFile, kTestHiddenFile,
    kTestOutputFile, kTrainingWeightsFile, kNetwork2WeightsFile, kTrainingTraceFile,
    kTrainingOutputTraceFile, kTestTraceFile};

// What the judgement of a file's kind reads of it at most: a recording's options and a
// report's head are small, and a pattern file is judged on its first megabyte.
constexpr std::size_t kJudgedBytes = 1 << 20;

// The last answer takes whatever the three tests leave, a regular file's mode included, so S_ISREG
// has to be tested before this is called.
std::string kindOfNonPlain(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

std::string reasonOf(int error) {
  switch (error) {
    // notPlainFile recognises a missing file by the start of this text; the two must change
    // together.
    case ENOENT: return "no such file";
    case EACCES: case EPERM: return "permission denied";
    default: return std::strerror(error);
  }
}

// The first `most` bytes of a plain file; false when it cannot be read.
bool firstBytes(const std::string& name, std::size_t most, std::string& bytes) {
  std::string reason;
  const int fd = openPlainFile(name, reason);
  if (fd < 0) return false;
  bytes.assign(most, '\0');
  std::size_t got = 0;
  // A read may bring less than was asked, so it goes on until `most` bytes or the end; a failure
  // part way ends it too, and what came before is kept.
  while (got < most) {
    const ssize_t done = readSome(fd, bytes.data() + got, most - got);
    if (done <= 0) break;
    got += static_cast<std::size_t>(done);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

// A text shorter than `start` compares unequal, since substr stops at its end.
bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// One byte over the limit is asked for, so that a larger file shows itself: 65536 bytes pass,
// while 65537 or more do not. An empty file passes, having no foreign line.
bool recordingOptions(const std::string& name) {
  std::string text;
  return firstBytes(name, kLargestRecordedOptions + 1, text) && text.size() <= kLargestRecordedOptions &&
         firstForeignLine(text) == 0;
}

// What a plain, non-empty file holds, in the words of a refusal.
std::string contents(const std::string& name) {
  std::string head;
  if (!firstBytes(name, kJudgedBytes, head)) return "what cannot be read";
  // Key bytes may look like anything; the options beside them say what they are.
  if (recordingOptions(name + ".args")) return "a recording";
  if (startsWith(head, "\x89PNG\r\n\x1a\n")) return "a PNG picture";
  if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return "a GIF picture";
  if (startsWith(head, "\x7f" "ELF")) return "a program";
  // Tested before the HTML page, because the marker is a tag of a page and the report would
  // otherwise be called by the more general name.
  if (head.find(kReportMarker) != std::string::npos) return "a report";
  if (head.find("<html") != std::string::npos || head.find("<!DOCTYPE") != std::string::npos) {
    return "an HTML page";
  }
  // The loosest test comes last: 64 cells beside 10 letters are patterns, 3 cells beside 4 letters
  // are not, and a file of blanks and line ends alone passes with 0 against 0.
  PatternCharacters characters;
  for (const char byte : head) characters.count(byte);
  if (characters.patternFile()) return "patterns";
  return "other data";
}

// refusedOutput compares these words with those of contents(), so each must be spelled the same in
// both, or a writer could not replace its own earlier file.
const char* written(OutputKind kind) {
  switch (kind) {
    case OutputKind::kPatterns: return "patterns";
    case OutputKind::kPng: return "a PNG picture";
    case OutputKind::kGif: return "a GIF picture";
    case OutputKind::kReport: return "a report";
    case OutputKind::kRecording: return "a recording";
  }
  return "";
}

std::string refusal(const std::string& destination, const std::string& why) {
  return destination + ": not written: " + why + "; it is left as it was";
}

// Works on the text of the path, so the file need not exist: "./a/../b.dat" and "b.dat" come out
// alike. If the current folder cannot be found, the name is normalised as given.
std::string absoluteName(const std::string& name) {
  std::error_code failure;
  const std::filesystem::path path = std::filesystem::absolute(name, failure);
  return (failure ? std::filesystem::path(name) : path).lexically_normal().string();
}

// Why the options file beside a recording may not be written, or "".
std::string refusedOptionsFile(const std::string& recording) {
  const std::string name = recording + ".args";
  struct stat status {};
  // lstat looks at a link itself, so a link that points nowhere is not taken for a missing file;
  // the stat below then fails and refuses it. A link to a plain file is judged by that file.
  if (::lstat(name.c_str(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0)) return "";
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return refusal(name, "it is not a plain file");
  }
  if (recordingOptions(name)) return "";
  return refusal(name, "it holds " + contents(name) + ", not a recording's options");
}

}  // namespace

// The total leaves out blanks and line ends: 5 others and 3 cells read "5 of its 8".
std::string PatternCharacters::refusal() const {
  return "not a pattern file (" + std::to_string(others) + " of its " + std::to_string(others + cells) +
         " characters are neither 0 nor 1)";
}

// Adds to the counts already in `characters` and leaves the descriptor open, both being the
// caller's to manage.
bool countPatternCharacters(int fd, PatternCharacters& characters) {
  char block[65536];
  for (;;) {
    const ssize_t got = readSome(fd, block, sizeof block);
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t i = 0; i < got; ++i) characters.count(block[i]);
  }
}

// Really opens the file, so one that exists but may not be read is reported here as well.
std::string notPlainFile(const std::string& name) {
  std::string reason;
  const int fd = openPlainFile(name, reason);
  if (fd >= 0) ::close(fd);
  if (fd >= 0 || startsWith(reason, "no such file")) return "";
  return name + ": " + reason;
}

int openPlainFile(const std::string& name, std::string& reason) {
  struct stat status {};
  // Asked before the open, so that a pipe or device found under the name is not opened at all.
  if (::stat(name.c_str(), &status) != 0) {
    reason = reasonOf(errno);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "not a plain file (" + kindOfNonPlain(status.st_mode) + ")";
    return -1;
  }
  // Without waiting: a named pipe put in its place would hold the open.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = reasonOf(errno);
    return -1;
  }
  // The name may lead elsewhere since the first stat; only this one speaks of the file that was
  // opened.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = "not a plain file (" + kindOfNonPlain(status.st_mode) + ")";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The caller owns the descriptor and closes it.
  return fd;
}

bool recordedOptionLine(std::string_view line, bool afterEnd) {
  if (afterEnd || line.empty() || line == "--" || line == "--workspace") return true;
  // The name starts at index 6 and needs at least one character: "--set=A=1" and "--set=A=" pass,
  // "--set==1" and "--set=A" do not. line[6] is read only once a "=" was found there or later.
  if (startsWith(line, "--set=")) return line.find('=', 6) != std::string_view::npos && line[6] != '=';
  if (startsWith(line, "--edit-patterns=")) {
    const std::string_view file = line.substr(16);
    return !file.empty() && file != "." && file != ".." && file.find('/') == std::string_view::npos;
  }
  return false;
}

int firstForeignLine(std::string_view text) {
  bool afterEnd = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed takes the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!recordedOptionLine(line, afterEnd)) return number;
    // Set after the line is judged and never cleared: "--workspace\nfoo\n" gives 2, but
    // "--\nfoo\n" gives 0.
    afterEnd = afterEnd || line == "--";
  }
  return 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  const bool firstThere = ::stat(a.c_str(), &first) == 0;
  const bool secondThere = ::stat(b.c_str(), &second) == 0;
  // Device and inode also match through links and differently spelled paths. When just one of the
  // two exists they count as different.
  if (firstThere && secondThere) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return !firstThere && !secondThere && absoluteName(a) == absoluteName(b);
}

std::string refusedOutput(const std::string& destination, OutputKind kind,
                          const std::vector<std::string>& inputs) {
  struct stat status {};
  const bool there = ::stat(destination.c_str(), &status) == 0;
  const bool plain = there && S_ISREG(status.st_mode);
  const std::string held = !there ? "" : !plain ? kindOfNonPlain(status.st_mode)
                           : status.st_size == 0 ? "an empty file" : contents(destination);
  const std::string holding = there && plain ? "it holds " + held + " and " : there ? "it is " + held + " and " : "";
  // Comes first and holds for a destination that does not exist yet, even when its kind would be
  // allowed.
  for (const std::string& input : inputs) {
    if (sameFile(destination, input)) return refusal(destination, holding + "this command reads it");
  }
  if (kind != OutputKind::kPatterns) {
    for (const char* run : kRunFiles) {
      if (sameFile(destination, run)) {
        return refusal(destination,
                       holding + "it is the Run's " + run + ", which only the Run and the pattern tools write");
      }
    }
  }
  // Worked out here but returned only once the destination itself raises no objection, so that a
  // refusal of the destination is told first.
  const std::string options = kind == OutputKind::kRecording ? refusedOptionsFile(destination) : "";
  if (!there) return options;
  if (!plain) {
    // A picture may go to a device, pipe or socket, where there is nothing to replace; a folder is
    // still refused.
    if (kind == OutputKind::kGif && !S_ISDIR(status.st_mode)) return "";
    return refusal(destination, "it is " + held + ", not a plain file");
  }
  if (status.st_size != 0 && held != written(kind)) {
    return refusal(destination, "it holds " + held + ", not " + written(kind));
  }
  return options;
}
