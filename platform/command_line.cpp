// Our own options are taken out of the command line wherever they stand; everything else
// is handed on to the program in its order.
#include "platform/command_line.h"

#include <string_view>

namespace {

// The error texts and the usage text spell out 16 themselves, so a new limit has to be entered
// there too.
constexpr int kLargestScale = 16;

// "--name=value" gives name and value apart; "--name" gives no value.
struct Option {
  // Keeps its leading dashes. Both views point into the text that was split and own nothing.
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};

// Only the first "=" splits, so "--set=A=B" gives the name "--set" and the value "A=B". Without
// one, `equals` is npos and substr takes the whole text as the name.
Option splitOption(std::string_view text) {
  Option option;
  const std::size_t equals = text.find('=');
  option.name = text.substr(0, equals);
  if (equals != std::string_view::npos) {
    option.value = text.substr(equals + 1);
    // Set even when nothing follows the "=": "--scale=" has an empty value, whereas "--scale" has
    // none and takes the next word.
    option.hasValue = true;
  }
  return option;
}

constexpr int kLargestDelay = 1000;

// Takes plain digits from 1 to 16; `scale` is written only on success.
bool parseScale(std::string_view text, int& scale) {
  // At most two digits keeps the sum below 100, so it can't overflow; it also refuses "016".
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value < 1 || value > kLargestScale) return false;
  scale = value;
  return true;
}

// Works like parseScale, but 0 is allowed. A sign fails the digit test, so no lower bound is
// checked.
bool parseDelay(std::string_view text, int& delay) {
  // Four digits are enough for 1000: "0500" gives 500, while "00500" is refused for its length.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value > kLargestDelay) return false;
  delay = value;
  return true;
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '\'').append(text).append(1, '\'');
  return out;
}

}  // namespace

// Stops at the first bad option and returns false with the reason in `error`; `out` then still
// holds what was read before it. A repeated --scale, --delay or --screenshots overwrites the
// earlier value.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  out = CommandLine{};
  error.clear();
  // The program's name stays first, so the words handed on keep the layout of an argv.
  if (argc > 0) out.arguments.push_back(argv[0]);
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view text = argv[i];
    // Words such as "/H", "-" or "-x" are handed on, and so is everything after a bare "--", even
    // "--mute".
    if (optionsEnded || text.size() < 2 || text.substr(0, 2) != "--") {
      out.arguments.push_back(argv[i]);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    const Option option = splitOption(text);

    // An option with an argument takes it after "=" or as the next word.
    auto takeValue = [&](std::string_view& value) {
      if (option.hasValue) {
        value = option.value;
        return true;
      }
      if (i + 1 >= argc) return false;
      // Moving `i` on keeps the loop from reading the value again as a word of its own. The value
      // isn't examined here, so "--screenshots --mute" takes "--mute" as the directory.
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
      // Batch also turns headless on; no option clears a flag, so their order doesn't matter.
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
      // Tested apart from the missing value so that the message can quote the refused text.
      if (!parseScale(scale, out.window.scale)) {
        error = "option '--scale' needs a whole number from 1 to 16, not " + quoted(scale);
        return false;
      }
    } else if (option.name == "--delay") {
      std::string_view delay;
      // The order matters: `delay` is filled by takeValue before parseDelay reads it.
      if (!takeValue(delay) || !parseDelay(delay, out.window.delay)) {
        error = "option '--delay' needs a whole number of milliseconds from 0 to 1000";
        return false;
      }
    } else if (option.name == "--set") {
      std::string_view setting;
      if (!takeValue(setting)) {
        error = "option '--set' needs NAME=VALUE";
        return false;
      }
      const std::size_t equals = setting.find('=');
      // The name must not be empty, but the value may be: "A=" passes and "=1" is refused.
      if (equals == std::string_view::npos || equals == 0) {
        error = "option '--set' needs NAME=VALUE, not " + quoted(setting);
        return false;
      }
      // Settings pile up in command-line order, and a repeated name is kept as a further entry.
      out.settings.emplace_back(std::string(setting.substr(0, equals)),
                                std::string(setting.substr(equals + 1)));
    } else {
      // Quotes the name without its value: "--foo=1" is reported as '--foo'.
      error = "unknown option " + quoted(option.name);
      return false;
    }
  }
  return true;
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
         "  --set NAME=VALUE    start with parameter NAME at VALUE (may be repeated)\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "  --                  end of options: the words after it go to the program as they are\n"
         "\n"
         "Arguments:\n"
         "  /H                  the high-resolution mode on EGA adapters\n";
}
