/*
 * Runs the program once for each combination of swept parameter values and prints one CSV row per
 * combination. runSweep expands the ranges with sweepValues and sweepGrid, then hands the grid to
 * a Sweep, which either prints the command lines or starts child processes in temporary folders.
 * Each child is tied to a fixed slot in runs_, so children may end in any order while the table
 * and the picture keep the grid's order. A folder lasts from start to finish, and finish has to
 * read the summary and the log before removing it.
 */
#include "app/parameter_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/picture/graphics.h"
#include "platform/picture/surface.h"
#include "platform/session/indexed_png.h"
#include "screens/parameter_editor.h"

namespace {

// A fixed-point number: `units` of 10^-decimals.
struct Decimal {
  long long units = 0;
  int decimals = 0;
};

constexpr int kMostDecimals = 9;
// Limits the values of a single range as well as the product of all ranges.
constexpr std::size_t kMostRuns = 10000;

// Reads an optional sign, digits and at most one point, without exponent or blanks: "-0.05" gives
// units -5 and decimals 2. `out` is written only on success.
bool parseDecimal(std::string_view text, Decimal& out) {
  std::size_t at = 0;
  // The index moves past either sign, because text[at++] is evaluated once a sign has been seen;
  // the result is true for '-' alone.
  const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+') && text[at++] == '-';
  long long units = 0;
  int decimals = 0, digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (++digits > 15) return false;
    units = units * 10 + (c - '0');
    if (point && ++decimals > kMostDecimals) return false;
  }
  if (digits == 0) return false;
  out.units = negative ? -units : units;
  out.decimals = decimals;
  return true;
}

// Expects `decimals` to be no smaller than the value's own; a smaller one would leave the units as
// they are. 2 with 0 decimals becomes 200 at 2 decimals.
long long scaled(const Decimal& value, int decimals) {
  long long units = value.units;
  for (int i = value.decimals; i < decimals; ++i) units *= 10;
  return units;
}

std::string decimalText(long long units, int decimals) {
  const bool negative = units < 0;
  std::string digits = std::to_string(negative ? -units : units);
  if (decimals > 0) {
    // Pads with zeros until one digit stands before the point: 5 with 3 decimals becomes "0005"
    // and then "0.005".
    if (digits.size() <= static_cast<std::size_t>(decimals)) {
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace

// Works in whole units of the finest decimal given, so repeated steps gather no rounding error. On
// failure `values` may hold the part made so far, and the caller must not use it.
bool sweepValues(const SweepRange& range, std::vector<std::string>& values, std::string& error) {
  Decimal from, to, step;
  const std::string typed = range.name + "=" + range.from + ":" + range.to + ":" + range.step;
  if (!parseDecimal(range.from, from) || !parseDecimal(range.to, to) ||
      !parseDecimal(range.step, step)) {
    error = "--sweep " + typed + ": FROM, TO and STEP must be plain decimal numbers";
    return false;
  }
  const int decimals = std::max({from.decimals, to.decimals, step.decimals});
  const long long first = scaled(from, decimals), last = scaled(to, decimals),
                  stride = scaled(step, decimals);
  // The test for zero has to come first, as it guards the division. FROM equal to TO passes and
  // gives a single value.
  if (stride == 0 || (last - first) / stride < 0) {
    error = "--sweep " + typed + ": STEP must lead from FROM to TO";
    return false;
  }
  // TO is included when a step lands on it: 0.005 to 0.020 by 0.005 is 15 / 5 + 1 = 4 values. With
  // TO at 0.022 the division rounds down and there are still 4, the last being 0.020.
  const long long count = (last - first) / stride + 1;
  if (count > static_cast<long long>(kMostRuns)) {
    error = "--sweep " + typed + ": more than " + std::to_string(kMostRuns) + " values";
    return false;
  }
  values.clear();
  for (long long k = 0; k < count; ++k) {
    values.push_back(decimalText(first + k * stride, decimals));
    std::string why;
    if (!setParameterFromText(range.name, values.back(), why)) {
      error = "--sweep " + typed + ": " + why;
      return false;
    }
  }
  return true;
}

std::vector<std::vector<std::string>> sweepGrid(const std::vector<std::vector<std::string>>& values) {
  // Starts with one empty combination, since there must be something for the first axis to extend.
  // Axes {a, b} and {1, 2} then give a1, a2, b1, b2; the heat map's indexing relies on this order.
  std::vector<std::vector<std::string>> grid(1);
  for (const std::vector<std::string>& axis : values) {
    std::vector<std::vector<std::string>> longer;
    for (const std::vector<std::string>& start : grid) {
      for (const std::string& value : axis) {
        longer.push_back(start);
        longer.back().push_back(value);
      }
    }
    grid.swap(longer);
  }
  return grid;
}

std::string shellQuoted(std::string_view word) {
  // An empty word does not count as plain: it must come out as '' or the shell would drop the
  // argument.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_-+=.,:/@%", c) != nullptr;
  });
  if (plain) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and the quoting opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// ---------------------------------------------------------------------------------------
// The heat map

namespace {

constexpr int kBlack = 0, kDarkGrey = 8, kWhite = 15, kYellow = 14;
// From none of the test patterns in class to all of them.
constexpr int kRamp[] = {4, 12, 6, 14, 2, 10};
constexpr int kRampLength = static_cast<int>(sizeof kRamp / sizeof kRamp[0]);
constexpr int kGlyph = 8;

int textWidth(const std::string& text) { return static_cast<int>(text.size()) * kGlyph; }

// `horizontal` follows the BGI numbering: 0 puts x at the left edge of the words, 1 at their
// middle, 2 at their right edge. The vertical setting 2 makes y the top edge.
void text(int x, int y, int horizontal, int colour, const std::string& words) {
  setcolor(colour);
  settextjustify(horizontal, 2);
  outtextxy(x, y, words.c_str());
}

}  // namespace

// Draws on the screen surface and then copies the used corner into `map`, so whatever the screen
// showed is lost. Needs two names, two value lists and one run per cell in the order of sweepGrid.
// When the cells would be too small it returns before touching the screen.
bool drawSweepHeatMap(const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& values,
                      const std::vector<SweepRun>& runs, HeatMap& map, std::string& error) {
  const std::vector<std::string>& rows = values[0];
  const std::vector<std::string>& columns = values[1];
  const int rowCount = static_cast<int>(rows.size()), columnCount = static_cast<int>(columns.size());
  int labelWidth = textWidth(names[0]);
  for (const std::string& value : rows) labelWidth = std::max(labelWidth, textWidth(value));
  const int left = labelWidth + 12, top = 32;
  const int bottomRoom = 40;
  // Cells shrink to fit the screen but grow no larger than 48 x 24. On a screen 640 wide with row
  // labels of 5 characters, left is 52, and 20 columns get (640 - 52 - 8) / 20 = 29 pixels each.
  const int cellWidth = std::min(48, (kScreenWidth - left - 8) / std::max(1, columnCount));
  const int cellHeight = std::min(24, (kScreenHeight - top - bottomRoom) / std::max(1, rowCount));
  if (cellWidth < 6 || cellHeight < 6) {
    error = "--sweep-png: too many values for one picture (" + std::to_string(rowCount) + " x " +
            std::to_string(columnCount) + ")";
    return false;
  }
  int tests = 0;
  for (const SweepRun& run : runs) {
    // The largest test set among the summarised runs sets the scale for all cells, so equal counts
    // get equal colours.
    if (run.summarised) tests = std::max(tests, static_cast<int>(run.summary.test.size()));
  }

  setgraphmode(VGAHI);
  text(4, 4, 0, kWhite, "test patterns in their training pattern's class (of " +
                            std::to_string(tests) + ")");
  text(4, top - 12, 0, kYellow, names[0]);
  for (int r = 0; r < rowCount; ++r) {
    const int y = top + r * cellHeight;
    if (cellHeight >= 9) text(left - 6, y + (cellHeight - kGlyph) / 2, 2, kWhite, rows[r]);
    for (int c = 0; c < columnCount; ++c) {
      // Row-major lookup: the second name's values change fastest, so a row of the picture is a
      // consecutive stretch of `runs`.
      const SweepRun& run = runs[static_cast<std::size_t>(r) * columnCount + c];
      const int x = left + c * cellWidth;
      // Dark grey with an "x" stays for a run that failed or left nothing to summarise, which
      // keeps it apart from a real count of 0.
      int colour = kDarkGrey;
      std::string label = "x";
      if (run.summarised && run.exitCode == 0) {
        const int inClass = run.summary.testInClass;
        // Rounds to the nearest of the six colours: with 8 tests, 4 in class give (4 * 5 + 4) / 8
        // = 3, and 8 give 44 / 8 = 5, the last entry. Without tests the first entry is taken,
        // which avoids a division by zero.
        colour = kRamp[tests == 0 ? 0 : (inClass * (kRampLength - 1) + tests / 2) / tests];
        label = std::to_string(inClass);
      }
      setfillstyle(1, colour);
      // bar includes its end coordinates, so stopping at width - 2 leaves a line one pixel wide
      // between neighbouring cells.
      bar(x, y, x + cellWidth - 2, y + cellHeight - 2);
      if (textWidth(label) <= cellWidth - 2 && cellHeight >= 10) {
        const bool light = colour == 12 || colour == 14 || colour == 10;
        text(x + (cellWidth - 1) / 2, y + (cellHeight - 1 - kGlyph) / 2, 1,
             light ? kBlack : kWhite, label);
      }
    }
  }
  // Column labels where they fit, every k-th one otherwise.
  int widest = 0;
  for (const std::string& value : columns) widest = std::max(widest, textWidth(value));
  // Rounds up the number of cells that a label and one character of space take: labels 40 wide
  // over cells of 29 give (40 + 8 + 28) / 29 = 2, so every second column is labelled.
  const int every = std::max(1, (widest + kGlyph + cellWidth - 1) / cellWidth);
  const int below = top + rowCount * cellHeight + 4;
  for (int c = 0; c < columnCount; c += every) {
    text(left + c * cellWidth + (cellWidth - 1) / 2, below, 1, kWhite, columns[c]);
  }
  const int right = left + columnCount * cellWidth;
  text(left + (right - left) / 2, below + 14, 1, kYellow, names[1]);

  // At least wide enough for the title line, which has 56 characters when the number of tests has
  // three digits, even if the grid itself is narrower.
  map.width = std::min(kScreenWidth, std::max(right + 4, 4 + 8 * 56));
  map.height = std::min(kScreenHeight, below + 28);
  map.pixels.resize(static_cast<std::size_t>(map.width) * map.height);
  for (int y = 0; y < map.height; ++y) {
    std::memcpy(&map.pixels[static_cast<std::size_t>(y) * map.width], screenSurface().row(y),
                static_cast<std::size_t>(map.width));
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The Runs

namespace {

// volatile sig_atomic_t is the type a signal handler may write portably. The handler does no more
// than set it; the loop in Sweep::run acts on it.
volatile sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }

// The target must not exist yet (O_EXCL). After a failure a partly written target can remain,
// which start clears away with the whole folder.
bool copyFile(const std::string& from, const std::string& to, std::string& reason) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    reason = from + ": " + std::strerror(errno);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    reason = to + ": " + std::strerror(errno);
    ::close(in);
    return false;
  }
  char block[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // write may take fewer bytes than offered, so the rest of the block is offered again from
    // where it stopped.
    for (ssize_t done = 0; done < got && ok;) {
      const ssize_t put = ::write(out, block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      done += put > 0 ? put : 0;
    }
    if (!ok) break;
  }
  if (!ok) reason = to + ": " + std::strerror(errno);
  ::close(in);
  // Some write errors show up only at close, so its result counts too, unless an earlier error has
  // already been reported.
  if (::close(out) != 0 && ok) {
    reason = to + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

// The folder and everything the Run left in it (it makes no folders of its own).
void removeFolder(const std::string& folder) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ::unlink((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

std::string temporaryBase() {
  const char* base = std::getenv("TMPDIR");
  // A TMPDIR that is unset, empty or relative gives /tmp, so the folder paths built from it are
  // absolute.
  return base != nullptr && base[0] == '/' ? base : "/tmp";
}

// The last line the Run wrote (its run-time error, as a rule).
std::string lastLine(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return "";
  std::string line, last;
  // Blank lines are passed over and a last line without a line end counts. A carriage return ends
  // a line as well, and of a long line the first 200 characters are kept.
  for (int c = 0; (c = std::fgetc(in)) != EOF;) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) last = line;
      line.clear();
    } else if (line.size() < 200) {
      line += static_cast<char>(c);
    }
  }
  std::fclose(in);
  return line.empty() ? last : line;
}

// A process under way: `run` is its index in runs_, and `folder` is removed when the process has
// been waited for.
struct Child {
  pid_t pid = -1;
  std::size_t run = 0;
  std::string folder;
};

// Holds the state of one sweep. runs_ gets its full size in the constructor and does not grow
// afterwards, so indices into it stay valid. The request is kept by reference and must outlive the
// object.
class Sweep {
 public:
  Sweep(const SweepRequest& request, std::vector<std::string> names,
        std::vector<std::vector<std::string>> grid)
      : request_(request), names_(std::move(names)) {
    for (auto& values : grid) runs_.push_back(SweepRun{std::move(values), -1, false, {}});
  }

  // The fixed settings come before the swept ones. plan and start both build their words here, so
  // the printed command and the started one carry the same settings.
  std::vector<std::string> arguments(const SweepRun& run) const {
    std::vector<std::string> words{request_.programName, "--batch"};
    for (const auto& [name, value] : request_.settings) {
      words.push_back("--set");
      words.push_back(name + "=" + value);
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
      words.push_back("--set");
      words.push_back(names_[i] + "=" + run.values[i]);
    }
    return words;
  }

  int plan() const {
    for (const SweepRun& run : runs_) {
      std::string line;
      for (const std::string& word : arguments(run)) {
        if (!line.empty()) line += ' ';
        line += shellQuoted(word);
      }
      std::printf("%s --summary\n", line.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // Keeps up to `jobs` children going, waits for them one at a time, and writes the table once all
  // have ended. A run that fails does not stop the sweep or change its exit code; the failure
  // shows in its row and on standard error.
  int run() {
    for (const char* name : {"anninn1.dat", "anntest1.dat"}) {
      if (::access(name, R_OK) != 0) {
        std::fprintf(stderr, "%s: --sweep: %s cannot be read (%s): the Runs need it\n",
                     request_.programName, name, std::strerror(errno));
        return 1;
      }
    }
    // The flags stay zero, without SA_RESTART, so a signal that arrives during waitpid makes it
    // return with EINTR and the loop gets to see `interrupted`.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    const int jobs = request_.jobs > 0 ? request_.jobs
                                       : std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
    onTerminal_ = ::isatty(STDERR_FILENO) == 1;
    std::size_t next = 0;
    bool failedToStart = false;
    bool stopping = false;
    // After an interruption or a failed start no new children are made, but the loop goes on until
    // those under way have been waited for and their folders removed.
    while ((next < runs_.size() && !interrupted && !failedToStart) || !children_.empty()) {
      while (next < runs_.size() && static_cast<int>(children_.size()) < jobs && !interrupted &&
             !failedToStart) {
        failedToStart = !start(next++);
      }
      showProgress();
      // Nothing was started and nothing is left to wait for, as when the very first start fails.
      if (children_.empty()) break;
      // Interrupted: the Runs under way are ended too (a Ctrl-C on the terminal reaches
      // them itself; a signal sent to the sweep alone does not).
      if (interrupted && !stopping) {
        stopping = true;
        for (const Child& child : children_) ::kill(child.pid, SIGTERM);
      }
      int status = 0;
      const pid_t ended = ::waitpid(-1, &status, 0);
      if (ended < 0) {
        if (errno == EINTR) continue;
        break;
      }
      finish(ended, status);
    }
    if (onTerminal_) std::fputc('\n', stderr);
    if (interrupted || failedToStart) {
      std::fprintf(stderr, "%s: --sweep %s after %zu of %zu Runs\n", request_.programName,
                   interrupted ? "interrupted" : "stopped", done_, runs_.size());
      // 130 is the shell's code for an end by SIGINT (128 + 2); it is returned for SIGTERM too. No
      // table is written in either case.
      return interrupted ? 130 : 1;
    }
    writeTable();
    int code = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    // The table is already out by now, so a picture that fails costs the exit code but not the
    // results.
    if (!request_.picture.empty() && !writePicture()) code = 1;
    return code;
  }

 private:
  // Returns true once the child exists and is listed in children_. On failure the folder is
  // removed again and false makes run start no more.
  bool start(std::size_t index) {
    std::string folder = temporaryBase() + "/zorvane-sweep-XXXXXX";
    // mkdtemp replaces the X's in place, so `folder` holds the real name from here on.
    if (::mkdtemp(folder.data()) == nullptr) {
      std::fprintf(stderr, "%s: --sweep: no temporary folder in %s (%s)\n", request_.programName,
                   temporaryBase().c_str(), std::strerror(errno));
      return false;
    }
    std::string reason;
    for (const char* name : {"anninn1.dat", "anntest1.dat"}) {
      if (!copyFile(name, folder + "/" + name, reason)) {
        std::fprintf(stderr, "%s: --sweep: cannot copy the pattern files (%s)\n",
                     request_.programName, reason.c_str());
        removeFolder(folder);
        return false;
      }
    }
    // Everything the child needs is made before it exists: after fork it only changes
    // folder, redirects and starts the program.
    const std::vector<std::string> words = arguments(runs_[index]);
    // argv points into `words`, which must therefore stay alive and unchanged until the fork.
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const std::string log = folder + "/run.log";
    // The program's own file by name first: under an emulator /proc/self/exe may be the
    // emulator, while the name it gives is the program's.
    char self[4096];
    const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminator, hence the byte kept free above. An empty `self` marks a failed
    // lookup and skips the first exec.
    self[selfLength > 0 ? selfLength : 0] = '\0';
    const pid_t pid = ::fork();
    if (pid < 0) {
      std::fprintf(stderr, "%s: --sweep: cannot start a Run (%s)\n", request_.programName,
                   std::strerror(errno));
      removeFolder(folder);
      return false;
    }
    if (pid == 0) {
      const int input = ::open("/dev/null", O_RDONLY);
      const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // _exit rather than exit: the child has copies of the parent's stdio buffers, and exit would
      // write them out a second time. 127 is the code shells use for a command that cannot be
      // started.
      if (::chdir(folder.c_str()) != 0 || input < 0 || output < 0) ::_exit(127);
      ::dup2(input, STDIN_FILENO);
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
      // exec returns only when it fails, so each call below is the fallback for the one before.
      if (self[0] != '\0') ::execv(self, argv.data());
      ::execv("/proc/self/exe", argv.data());
      ::execvp(request_.startedAs, argv.data());
      ::_exit(127);
    }
    children_.push_back(Child{pid, index, folder});
    return true;
  }

  void finish(pid_t pid, int status) {
    const auto child = std::find_if(children_.begin(), children_.end(),
                                    [pid](const Child& c) { return c.pid == pid; });
    if (child == children_.end()) return;
    SweepRun& run = runs_[child->run];
    // An end by signal is given the shell's way as 128 plus the signal number: SIGTERM, 15,
    // becomes 143.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::string missing;
    if (run.exitCode == 0) run.summarised = summariseRun(child->folder, run.summary, missing);
    // When interrupted, the children were ended on purpose, so their codes are not reported one by
    // one.
    if (run.exitCode != 0 && !interrupted) {
      if (onTerminal_) std::fputc('\n', stderr);
      std::string setting;
      for (std::size_t i = 0; i < names_.size(); ++i) setting += " " + names_[i] + "=" + run.values[i];
      std::fprintf(stderr, "%s: the Run of%s ended with exit code %d: %s\n", request_.programName,
                   setting.c_str(), run.exitCode, lastLine(child->folder + "/run.log").c_str());
    }
    removeFolder(child->folder);
    // `child` is invalid after this, so all uses of its folder and index have to come before.
    children_.erase(child);
    ++done_;
  }

  void showProgress() const {
    if (!onTerminal_) return;
    // The carriage return goes back to the start of the line and the escape sequence clears what a
    // longer earlier text left behind.
    std::fprintf(stderr, "\r%s: sweep: %zu of %zu Runs done, %zu running\033[K", request_.programName,
                 done_, runs_.size(), children_.size());
    std::fflush(stderr);
  }

  void writeTable() const {
    std::string header;
    for (const std::string& name : names_) header += name + ",";
    std::printf("%sclasses,test_in_class,exit\n", header.c_str());
    for (const SweepRun& run : runs_) {
      std::string row;
      for (const std::string& value : run.values) row += value + ",";
      if (run.summarised) {
        row += std::to_string(run.summary.classes) + "," + std::to_string(run.summary.testInClass);
      } else {
        // Together with the comma printed before the exit code this leaves both summary fields
        // empty: a failed run of 0.1 reads "0.1,,,1" and keeps its four columns.
        row += ",";
      }
      std::printf("%s,%d\n", row.c_str(), run.exitCode);
    }
  }

  // Needs two swept names. The axes are rebuilt from the runs by first appearance, which gives
  // back the order of the grid that drawSweepHeatMap indexes by.
  bool writePicture() const {
    std::vector<std::vector<std::string>> values(2);
    for (const SweepRun& run : runs_) {
      for (int axis = 0; axis < 2; ++axis) {
        if (std::find(values[axis].begin(), values[axis].end(), run.values[axis]) == values[axis].end()) {
          values[axis].push_back(run.values[axis]);
        }
      }
    }
    HeatMap map;
    std::string error;
    if (!drawSweepHeatMap(names_, values, runs_, map, error)) {
      std::fprintf(stderr, "%s: %s\n", request_.programName, error.c_str());
      return false;
    }
    if (!writeIndexedPng(request_.picture, map.pixels.data(), map.width, map.height)) {
      std::fprintf(stderr, "%s: --sweep-png: %s cannot be written (%s)\n", request_.programName,
                   request_.picture.c_str(), std::strerror(errno));
      return false;
    }
    return true;
  }

  const SweepRequest& request_;
  std::vector<std::string> names_;
  std::vector<SweepRun> runs_;
  std::vector<Child> children_;
  std::size_t done_ = 0;
  bool onTerminal_ = false;
};

}  // namespace

// Checks all ranges before anything is started; a bad one ends with exit code 2. Without any range
// the grid is a single empty combination, so one run is made with the fixed settings.
int runSweep(const SweepRequest& request) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> values;
  std::size_t runs = 1;
  for (const SweepRange& range : request.ranges) {
    if (std::find(names.begin(), names.end(), range.name) != names.end()) {
      std::fprintf(stderr, "%s: --sweep: %s is swept twice\n", request.programName, range.name.c_str());
      return 2;
    }
    std::vector<std::string> axis;
    std::string error;
    if (!sweepValues(range, axis, error)) {
      std::fprintf(stderr, "%s: %s\n", request.programName, error.c_str());
      return 2;
    }
    runs *= axis.size();
    // Tested after each axis, so both factors are at most 10000 and the product cannot overflow
    // before it is refused.
    if (runs > kMostRuns) {
      std::fprintf(stderr, "%s: --sweep: more than %zu Runs\n", request.programName, kMostRuns);
      return 2;
    }
    names.push_back(range.name);
    values.push_back(std::move(axis));
  }
  Sweep sweep(request, names, sweepGrid(values));
  return request.plan ? sweep.plan() : sweep.run();
}
