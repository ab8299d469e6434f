// Our own options are taken out of the command line wherever they stand; everything else
// is handed on to the program in its order.
#include "app/command_line.h"

#include <string_view>

namespace {

constexpr int kLargestScale = 16;

// "--name=value" gives name and value apart; "--name" gives no value.
struct Option {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};

Option splitOption(std::string_view text) {
  Option option;
  const std::size_t equals = text.find('=');
  option.name = text.substr(0, equals);
  if (equals != std::string_view::npos) {
    option.value = text.substr(equals + 1);
    option.hasValue = true;
  }
  return option;
}

constexpr int kLargestDelay = 1000;
constexpr int kLargestGifEvery = 32767;

// A whole number of at most `digits` digits and at most `largest`.
bool parseWhole(std::string_view text, std::size_t digits, int largest, int& out) {
  if (text.empty() || text.size() > digits) return false;
  int value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value > largest) return false;
  out = value;
  return true;
}

bool parseScale(std::string_view text, int& scale) {
  int value = 0;
  if (!parseWhole(text, 2, kLargestScale, value) || value < 1) return false;
  scale = value;
  return true;
}

bool parseDelay(std::string_view text, int& delay) {
  return parseWhole(text, 4, kLargestDelay, delay);
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '\'').append(text).append(1, '\'');
  return out;
}

// The options of the pattern tools. Returns false when `name` is none of them; otherwise
// true, with `error` set when the option is bad.
template <typename TakeValue>
bool parseToolOption(std::string_view name, TakeValue takeValue, PatternToolOptions& tool,
                     std::string& error) {
  auto choose = [&](PatternTool chosen) {
    if (tool.tool != PatternTool::kNone && tool.tool != chosen) {
      error = "only one of --check, --edit-patterns, --import, --export, --noisy, "
              "--fix-line-ends at a time";
    }
    tool.tool = chosen;
  };
  auto fileOf = [&](const char* what) {
    std::string_view value;
    if (!takeValue(value) || value.empty()) {
      error = std::string("option ") + quoted(name) + " needs " + what;
      return;
    }
    tool.file = std::string(value);
  };
  if (name == "--check" || name == "--import" || name == "--invert" || name == "--trim" ||
      name == "--no-trim" || name == "--fix-line-ends") {
    if (name == "--check") choose(PatternTool::kCheck);
    if (name == "--import") choose(PatternTool::kImport);
    if (name == "--fix-line-ends") choose(PatternTool::kFixLineEnds);
    if (name == "--invert") tool.invert = true;
    if (name == "--trim" || name == "--no-trim") tool.trim = name == "--trim";
  } else if (name == "--output") {
    std::string_view value;
    if (!takeValue(value) || value.empty()) error = "option '--output' needs a file name";
    tool.output = std::string(value);
  } else if (name == "--edit-patterns") {
    choose(PatternTool::kEdit);
    fileOf("a pattern file");
  } else if (name == "--export") {
    choose(PatternTool::kExport);
    fileOf("a pattern file");
  } else if (name == "--noisy") {
    choose(PatternTool::kNoisy);
    fileOf("a pattern file");
  } else if (name == "--threshold") {
    std::string_view value;
    int level = 0;
    if (takeValue(value) && value == "auto") {
      level = -1;
    } else if (!parseWhole(value, 3, 255, level)) {
      error = "option '--threshold' needs 'auto' or a whole number from 0 to 255";
    }
    tool.threshold = level;
  } else if (name == "--flip" || name == "--seed") {
    std::string_view value;
    if (!takeValue(value) || value.empty()) {
      error = "option " + quoted(name) + (name == "--flip" ? " needs a probability from 0 to 1"
                                                            : " needs a whole number");
    }
    (name == "--flip" ? tool.flip : tool.seed) = std::string(value);
  } else {
    return false;
  }
  return true;
}

// --workspace [DIR]: the folder is the next word unless that is an option. Returns false
// when `name` is not the option.
bool parseWorkspaceOption(const Option& option, int argc, char** argv, int& i, CommandLine& out,
                          std::string& error) {
  if (option.name != "--workspace") return false;
  out.workspace = true;
  if (option.hasValue) {
    out.workspaceFolder = std::string(option.value);
    if (out.workspaceFolder.empty()) error = "option '--workspace' needs a folder after '='";
  } else if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
    out.workspaceFolder = argv[++i];
  }
  return true;
}

// The options of the summary, the report, the sweep and the replay. Returns false when
// `name` is none of them; otherwise true, with `error` set when the option is bad.
template <typename TakeValue>
bool parseLearningOption(std::string_view name, bool hasValue, TakeValue takeValue,
                         LearningOptions& learning, std::string& error) {
  auto fileOf = [&](std::string& file) {
    std::string_view value;
    if (!takeValue(value) || value.empty()) {
      error = "option " + quoted(name) + " needs a file name";
      return;
    }
    file = std::string(value);
  };
  if (name == "--summary") {
    if (hasValue) error = "option " + quoted(name) + " takes no value";
    learning.summary = true;
  } else if (name == "--sweep-plan" || name == "--gather") {
    std::string_view value;
    if (!takeValue(value) || value.empty()) {
      error = "option " + quoted(name) + " needs a folder" + (name == "--sweep-plan" ? " (or -)" : "");
    }
    (name == "--sweep-plan" ? learning.sweepPlan : learning.gatherFolder) = std::string(value);
  } else if (name == "--report") {
    fileOf(learning.reportFile);
  } else if (name == "--sweep-png") {
    fileOf(learning.sweepPicture);
  } else if (name == "--replay") {
    fileOf(learning.replayFile);
  } else if (name == "--jobs") {
    std::string_view value;
    if (!takeValue(value) || !parseWhole(value, 4, 1024, learning.jobs) || learning.jobs < 1) {
      error = "option '--jobs' needs a whole number of Runs at a time from 1 to 1024";
    }
  } else if (name == "--sweep") {
    std::string_view value;
    const bool given = takeValue(value);
    const std::size_t equals = given ? value.find('=') : std::string_view::npos;
    SweepRange range;
    if (equals != std::string_view::npos && equals > 0) {
      range.name = std::string(value.substr(0, equals));
      const std::string_view bounds = value.substr(equals + 1);
      const std::size_t first = bounds.find(':');
      const std::size_t second = first == std::string_view::npos ? first : bounds.find(':', first + 1);
      if (second != std::string_view::npos) {
        range.from = std::string(bounds.substr(0, first));
        range.to = std::string(bounds.substr(first + 1, second - first - 1));
        range.step = std::string(bounds.substr(second + 1));
      }
    }
    if (range.from.empty() || range.to.empty() || range.step.empty()) {
      error = "option '--sweep' needs NAME=FROM:TO:STEP" +
              (given ? ", not " + quoted(value) : std::string());
    }
    learning.sweeps.push_back(range);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The combinations of the learning options that make sense.
namespace {

bool checkLearningOptions(const CommandLine& out, std::string& error) {
  const LearningOptions& learning = out.learning;
  const bool sweep = !learning.sweeps.empty();
  const bool gather = !learning.gatherFolder.empty();
  if ((learning.jobs > 0 || !learning.sweepPlan.empty()) && !sweep) {
    error = "options '--jobs' and '--sweep-plan' go with '--sweep'";
  } else if (!learning.sweepPicture.empty() && !sweep && !gather) {
    error = "option '--sweep-png' goes with '--sweep' or '--gather'";
  } else if (!learning.sweepPlan.empty() && (learning.jobs > 0 || !learning.sweepPicture.empty())) {
    error = "options '--jobs' and '--sweep-png' do not go with '--sweep-plan': its Runs are made "
            "elsewhere ('--gather DIR --sweep-png FILE' draws them)";
  } else if ((sweep || gather) && (out.batch || out.tool.tool != PatternTool::kNone ||
                                   !learning.replayFile.empty() || learning.summary ||
                                   !learning.reportFile.empty() || (sweep && gather) ||
                                   (gather && !out.settings.empty()))) {
    error = sweep ? "option '--sweep' makes Runs of its own: it goes with '--set', '--jobs', "
                    "'--sweep-plan' and '--sweep-png' only"
                  : "option '--gather' reads a planned sweep: it goes with '--sweep-png' only";
  } else if (!learning.sweepPicture.empty() && sweep && learning.sweeps.size() != 2) {
    error = "option '--sweep-png' needs exactly two swept names";
  } else if (!learning.replayFile.empty() && (out.batch || !out.recordFile.empty())) {
    error = "option '--replay' runs a recorded session: not with '--batch' or '--record'";
  } else if ((learning.summary || !learning.reportFile.empty()) &&
             out.tool.tool != PatternTool::kNone) {
    error = "options '--summary' and '--report' read a Run's files, not a pattern tool's";
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  out = CommandLine{};
  error.clear();
  if (argc > 0) out.arguments.push_back(argv[0]);
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view text = argv[i];
    const bool shortOutput = !optionsEnded && text == "-o";  // --output's short name
    if (!shortOutput && (optionsEnded || text.size() < 2 || text.substr(0, 2) != "--")) {
      out.arguments.push_back(argv[i]);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    const Option option = splitOption(shortOutput ? std::string_view("--output") : text);

    // An option with an argument takes it after "=" or as the next word.
    auto takeValue = [&](std::string_view& value) {
      if (option.hasValue) {
        value = option.value;
        return true;
      }
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };

    if (option.name == "--help" || option.name == "--version" || option.name == "--headless" ||
        option.name == "--batch" || option.name == "--fullscreen" || option.name == "--mute") {
      if (option.hasValue) {
        error = "option " + quoted(option.name) + " takes no value";
        return false;
      }
      if (option.name == "--help") out.help = true;
      if (option.name == "--version") out.version = true;
      if (option.name == "--headless") out.headless = true;
      if (option.name == "--batch") out.batch = out.headless = true;
      if (option.name == "--fullscreen") out.window.fullscreen = true;
      if (option.name == "--mute") out.window.mute = true;
    } else if (option.name == "--screenshots") {
      std::string_view directory;
      if (!takeValue(directory) || directory.empty()) {
        error = "option '--screenshots' needs a directory";
        return false;
      }
      out.screenshotDirectory = std::string(directory);
    } else if (option.name == "--scale") {
      std::string_view scale;
      if (!takeValue(scale)) {
        error = "option '--scale' needs a whole number from 1 to 16";
        return false;
      }
      if (!parseScale(scale, out.window.scale)) {
        error = "option '--scale' needs a whole number from 1 to 16, not " + quoted(scale);
        return false;
      }
    } else if (option.name == "--delay") {
      std::string_view delay;
      if (!takeValue(delay) || !parseDelay(delay, out.window.delay)) {
        error = "option '--delay' needs a whole number of milliseconds from 0 to 1000";
        return false;
      }
      out.delayGiven = true;
    } else if (option.name == "--record" || option.name == "--gif") {
      std::string_view file;
      if (!takeValue(file) || file.empty()) {
        error = "option " + quoted(option.name) + " needs a file name";
        return false;
      }
      (option.name == "--record" ? out.recordFile : out.gifFile) = std::string(file);
    } else if (option.name == "--gif-every") {
      std::string_view every;
      if (!takeValue(every) || !parseWhole(every, 5, kLargestGifEvery, out.gifEvery) ||
          out.gifEvery < 1) {
        error = "option '--gif-every' needs a whole number of steps from 1 to 32767";
        return false;
      }
    } else if (option.name == "--set") {
      std::string_view setting;
      if (!takeValue(setting)) {
        error = "option '--set' needs NAME=VALUE";
        return false;
      }
      const std::size_t equals = setting.find('=');
      if (equals == std::string_view::npos || equals == 0) {
        error = "option '--set' needs NAME=VALUE, not " + quoted(setting);
        return false;
      }
      out.settings.emplace_back(std::string(setting.substr(0, equals)),
                                std::string(setting.substr(equals + 1)));
    } else if (parseLearningOption(option.name, option.hasValue, takeValue, out.learning, error)) {
      if (!error.empty()) return false;
    } else if (parseToolOption(option.name, takeValue, out.tool, error)) {
      if (!error.empty()) return false;
      if (option.hasValue && (option.name == "--check" || option.name == "--import" ||
                              option.name == "--invert" || option.name == "--trim" ||
                              option.name == "--no-trim" || option.name == "--fix-line-ends")) {
        error = "option " + quoted(option.name) + " takes no value";
        return false;
      }
    } else if (parseWorkspaceOption(option, argc, argv, i, out, error)) {
      if (!error.empty()) return false;
    } else {
      error = "unknown option " + quoted(option.name);
      return false;
    }
  }
  if (out.workspace && (out.batch || out.tool.tool != PatternTool::kNone)) {
    error = "option '--workspace' starts the program, not a batch or a pattern tool";
    return false;
  }
  if (out.batch && out.tool.tool != PatternTool::kNone) {
    error = "option '--batch' runs the program, not a pattern tool";
    return false;
  }
  if (!out.tool.output.empty() && out.tool.tool != PatternTool::kImport &&
      out.tool.tool != PatternTool::kNoisy) {
    error = "option '--output' is for --import and --noisy";
    return false;
  }
  return checkLearningOptions(out, error);
}

const char* usageText() {
  return "Usage: zorvane [OPTION]... [/H]\n"
         "       zorvane48 [OPTION]... [/H]\n"
         "Trains two small neural networks on 8x8 on/off patterns and shows them at work.\n"
         "\n"
         "Options:\n"
         "  --headless          draw in memory only; the keys are the bytes of standard input\n"
         "  --batch             headless: Run once on the files of the current directory,\n"
         "                      a key at every wait, then STOP (exit 0 when the Run completed)\n"
         "  --screenshots DIR   save DIR/0001.png, DIR/0002.png, ... at each wait for a key\n"
         "                      whose screen changed since the last picture\n"
         "  --scale N           window scale, a whole factor from 1 to 16\n"
         "                      (default: the largest that fits the display)\n"
         "  --fullscreen        fill the display\n"
         "  --mute              no sound for the bell\n"
         "  --delay MS          pause MS milliseconds after every step the networks show,\n"
         "                      to watch a Run (default 0: full speed)\n"
         "  --record FILE       write every key the program reads to FILE, as the bytes\n"
         "                      --headless reads: FILE as standard input replays the session\n"
         "  --gif FILE          write an animated GIF of the session to FILE\n"
         "  --gif-every N       headless: a GIF frame after every N steps the networks show\n"
         "                      (besides one at every key wait)\n"
         "  --set NAME=VALUE    start with parameter NAME at VALUE (may be repeated)\n"
         "  --replay FILE       headless: the keys of a --record FILE with the options of\n"
         "                      FILE.args (--record writes it beside the keys)\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "  --                  end of options: the words after it go to the program as they are\n"
         "\n"
         "Keys of the window (the program never sees them):\n"
         "  F5 pause and resume, F6 one step while paused, F7 slower, F8 faster,\n"
         "  F9 full speed, F11 or Alt+Return full screen, F12 save zorvane-NNNN.png\n"
         "\n"
         "Your own patterns (each runs instead of the program):\n"
         "  --check [FILE...]   read the files (default anninn1.dat and anntest1.dat) as a\n"
         "                      Run would and report their patterns and surprises\n"
         "                      (exit 1 on a warning)\n"
         "  --edit-patterns FILE  draw the patterns of FILE (or of a new one) on the screen\n"
         "  --import IMAGE...   PNG images, one pattern each, as pattern text on standard\n"
         "                      output; --threshold auto (the default: found from each\n"
         "                      image) or N, the luminance below which a cell is on;\n"
         "                      --no-trim keeps the margins round the ink; --invert swaps\n"
         "                      on and off\n"
         "  --export FILE OUT.png  the patterns of FILE as one picture (at most 4096)\n"
         "  --noisy FILE --flip P --seed S  a copy of FILE's patterns on standard output,\n"
         "                      each cell flipped with probability P (the same for a seed)\n"
         "  --output FILE       (or -o FILE) --import and --noisy write FILE, only when\n"
         "                      all went well\n"
         "  --fix-line-ends FILE...  rewrite the files with CR LF line ends\n"
         "\n"
         "The desktop's start:\n"
         "  --workspace [DIR]   copy the examples into DIR (default: Zorvane in the documents\n"
         "                      folder), choose one of its folders and start there with the\n"
         "                      options of its ARGS file (and --delay 5 unless given)\n"
         "What the network learned (from the files of a Run in the current folder):\n"
         "  --summary           each pattern's class and hidden units, and the totals\n"
         "                      (with --batch: after the Run)\n"
         "  --report FILE.html  the Run as one self-contained page: parameters, patterns,\n"
         "                      hidden maps, classes and Network 1's weights as pictures\n"
         "  --sweep NAME=FROM:TO:STEP  a Run for each value (repeat for a grid), each in a\n"
         "                      fresh folder, as CSV on standard output: the values, then\n"
         "                      classes, test_in_class, exit\n"
         "  --jobs N            Runs of a sweep at a time (default: the cores)\n"
         "  --sweep-plan DIR    the sweep as a folder of Runs for any machine (- : its\n"
         "                      command lines on standard output)\n"
         "  --gather DIR        the CSV of a planned sweep's Runs, made in DIR\n"
         "  --sweep-png FILE    with two swept names: a heat map of classes and test_in_class\n"
         "\n"
         "Arguments:\n"
         "  /H                  the high-resolution mode on EGA adapters\n";
}
