// Our own options are taken out of the command line wherever they stand; everything else
// is handed on to the program in its order. The table of options is the one place that
// knows them: their names, values, ranges, where they apply and their help.
#include "app/command_line.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '\'').append(text).append(1, '\'');
  return out;
}

// A whole number in decimal digits alone, within [least, most].
bool parseWhole(std::string_view text, long long least, long long most, long long& out) {
  // Eighteen digits at most keep the value below 10^18, which a long long holds, so the loop needs
  // no overflow test. Leading zeros count towards the length: "007" is 7, but nineteen zeros are
  // refused.
  if (text.empty() || text.size() > 18) return false;
  long long value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value < least || value > most) return false;
  // Written on success alone: after a refusal the caller's variable keeps what it held, and
  // wholeValue relies on this for its 0.
  out = value;
  return true;
}

// The number in a value that checkValue has accepted. The take functions are handed the text, not
// the number, so it is parsed a second time here. The upper bound is the largest number of
// eighteen digits, so it refuses nothing that parseWhole can read; text that is no number would
// give 0.
long long wholeValue(std::string_view text) {
  long long value = 0;
  parseWhole(text, 0, 999999999999999999, value);
  return value;
}

// A decimal with an exponent ("1e-3", "2.5E-1") written out without it ("0.001",
// "0.25"); plain decimals come back as they are. Empty for text that is no number.
std::string plainDecimal(std::string_view text) {
  // With no exponent, mark is npos and the mantissa is the whole text. Below, the digits are
  // joined without their point and pointAt keeps how many stood before it: "2.5E-1" gives the
  // digits "25" and pointAt 1.
  const std::size_t mark = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, mark);
  const std::size_t point = mantissa.find('.');
  std::string digits(mantissa.substr(0, point));
  long long pointAt = static_cast<long long>(digits.size());
  if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
  // A sign, a second point or any other stray character is still in digits and is refused here,
  // and so is a text with no digit before the exponent, such as "." or "e5".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return {};
  if (mark == std::string_view::npos) return std::string(text);
  std::string_view exponent = text.substr(mark + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  // One sign is taken off. parseWhole refuses a second one, and also the empty exponent of "1e".
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
  long long shift = 0;
  // The limit of 99 bounds how many zeros the two steps below can add.
  if (!parseWhole(exponent, 0, 99, shift)) return {};
  pointAt += negative ? -shift : shift;
  // The point falls before the first digit, so zeros go in front until one digit stands before it.
  // For "1e-3" pointAt is 1 - 3 = -2; three zeros make "0001", and the point after the first digit
  // gives "0.001".
  if (pointAt <= 0) {
    digits.insert(0, static_cast<std::size_t>(1 - pointAt), '0');
    pointAt = 1;
  }
  // The point falls beyond the last digit: "1e2" has pointAt 3, so "1" is filled up to "100" and
  // comes back without a point.
  if (pointAt > static_cast<long long>(digits.size())) {
    digits.resize(static_cast<std::size_t>(pointAt), '0');
  }
  const auto at = static_cast<std::size_t>(pointAt);
  return at == digits.size() ? digits : digits.substr(0, at) + "." + digits.substr(at);
}

// A probability from 0 to 1 as the noisy copy reads it, one whole digit and at most 19
// decimals ("1e-3" is "0.001", "00.50" is "0.5"); empty for text that is none.
std::string probabilityText(std::string_view text) {
  const std::string plain = plainDecimal(text);
  if (plain.empty()) return {};
  // Without a point, find gives npos, which min turns into the length: the whole part is then all
  // of the text and the decimals are empty.
  const std::size_t point = std::min(plain.find('.'), plain.size());
  std::string whole = plain.substr(0, point);
  std::string decimals = point < plain.size() ? plain.substr(point + 1) : std::string();
  // All leading zeros go, even a lone one, so from here on an empty whole part means 0. "00.50"
  // leaves an empty whole part and the decimals "50"; the loop cuts these to "5", and the result
  // is "0.5".
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  constexpr std::size_t kMostDecimals = 19;
  // Zeros at the end are gone before the decimals are counted. A whole part of 1 passes with
  // nothing left behind the point: "1.000" gives "1", while "1.5" is refused, and so is "1e-20"
  // with its twenty decimals.
  if (decimals.size() > kMostDecimals || !(whole.empty() || (whole == "1" && decimals.empty()))) {
    return {};
  }
  return (whole.empty() ? "0" : whole) + (decimals.empty() ? "" : "." + decimals);
}

bool isProbability(std::string_view text) { return !probabilityText(text).empty(); }

bool isSeed(std::string_view text) {
  constexpr std::string_view kLargest = "18446744073709551615";
  if (text.empty() || text.size() > kLargest.size()) return false;
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  // A shorter run of digits is a smaller number. At equal length, comparing as text orders the
  // digits as numbers do, so 18446744073709551616 is refused without being converted, which could
  // overflow.
  return text.size() < kLargest.size() || text <= kLargest;
}

bool isThreshold(std::string_view text) {
  long long level = 0;
  return text == "auto" || parseWhole(text, 0, 255, level);
}

bool isSetting(std::string_view text) {
  const std::size_t equals = text.find('=');
  // The name must not be empty, but the value may be: "NAME=" passes and "=5" does not.
  return equals != std::string_view::npos && equals > 0;
}

// NAME=FROM:TO:STEP, none of them empty.
bool splitSweep(std::string_view text, SweepRange& range) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  const std::string_view bounds = text.substr(equals + 1);
  const std::size_t first = bounds.find(':');
  if (first == std::string_view::npos) return false;
  const std::size_t second = bounds.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  range.name = std::string(text.substr(0, equals));
  range.from = std::string(bounds.substr(0, first));
  // The part between the two colons. For "x=1:9:2" the bounds are "1:9:2" with colons at 1 and 3,
  // so the length is 3 - 1 - 1 = 1 and the part is "9".
  range.to = std::string(bounds.substr(first + 1, second - first - 1));
  range.step = std::string(bounds.substr(second + 1));
  // The range is filled before this test, so its parts count for something only when the result is
  // true. Whether they are numbers is not looked at here.
  return !range.from.empty() && !range.to.empty() && !range.step.empty();
}

// The table's check for --sweep, which answers yes or no: the parts are dropped here and split
// again when the option is taken.
bool isSweep(std::string_view text) {
  SweepRange range;
  return splitSweep(text, range);
}

// Declared ahead of its body: choose needs the names for its message, but toolNames reads the
// table, and the table needs the functions built on choose.
std::string toolNames();

// A pattern tool runs instead of the program: only one at a time.
bool choose(CommandLine& out, PatternTool tool, std::string& error) {
  // The same tool given twice passes; a different second one is refused and the first stays
  // chosen.
  if (out.tool.tool != PatternTool::kNone && out.tool.tool != tool) {
    error = "only one of " + toolNames() + " at a time";
    return false;
  }
  out.tool.tool = tool;
  return true;
}

// The tool is a template argument so that each instance is a plain function with the signature of
// OptionRule::take and can stand in the table.
template <PatternTool kTool>
bool chooseTool(CommandLine& out, std::string_view, std::string& error) {
  return choose(out, kTool, error);
}

// --edit-patterns, --export, --noisy: the tool and the pattern file it reads.
template <PatternTool kTool>
bool chooseWithFile(CommandLine& out, std::string_view file, std::string& error) {
  // A tool repeated with another file keeps the last one.
  out.tool.file = std::string(file);
  return choose(out, kTool, error);
}

using Out = CommandLine;
using Text = std::string_view;
using Error = std::string;

constexpr unsigned kDrawn = kUseRun | kUseBatch | kUseEdit;  // what shows the screens
constexpr unsigned kRunOrEdit = kUseRun | kUseEdit;
// Rows must use these constants, not a copy of their text: toolNames compares the section by
// address.
constexpr const char* kRunSection = "Options:";
constexpr const char* kPatternSection = "Your own patterns (each runs instead of the program):";
constexpr const char* kDesktopSection = "The desktop's start:";
constexpr const char* kLearningSection =
    "What the network learned (from the files of a Run in the current folder):";
constexpr const char* kDrawnPlaces = "the Run and --edit-patterns";
constexpr const char* kWindowPlaces = "a window (not --headless, --batch or --replay)";

// clang-format off
const std::vector<OptionRule> kRules = {
  {"--headless", "", "", "", kRunSection, kDrawn, Display::kEither, "", kDrawnPlaces, 1, 0, "",
   "draw in memory only; keys from standard input", nullptr,
   [](Out& o, Text, Error&) { return o.headless = true; }},
  {"--batch", "", "", "", kRunSection, kUseBatch, Display::kEither, "",
   "the Run (not with a pattern tool, --replay or --sweep)", 1, 0, "",
   "headless: one Run, a key at every wait, then STOP", nullptr,
   [](Out& o, Text, Error&) { return o.batch = o.headless = true; }},
  {"--screenshots", "", "DIR", "", kRunSection, kDrawn, Display::kEither, "", kDrawnPlaces, 1, 0,
   "a directory",
   "a PNG in DIR at each key wait whose screen changed", nullptr,
   [](Out& o, Text v, Error&) { o.screenshotDirectory = std::string(v); return true; }},
  {"--scale", "", "N", "", kRunSection, kRunOrEdit, Display::kWindow, "", kWindowPlaces, 1, 16,
   "a whole number",
   "window scale 1 to 16 (default: largest that fits)", nullptr,
   [](Out& o, Text v, Error&) { o.window.scale = static_cast<int>(wholeValue(v)); return true; }},
  {"--fullscreen", "", "", "", kRunSection, kRunOrEdit, Display::kWindow, "", kWindowPlaces, 1, 0, "",
   "fill the display", nullptr,
   [](Out& o, Text, Error&) { return o.window.fullscreen = true; }},
  {"--mute", "", "", "", kRunSection, kRunOrEdit, Display::kWindow, "", kWindowPlaces, 1, 0, "",
   "no sound for the bell", nullptr,
   [](Out& o, Text, Error&) { return o.window.mute = true; }},
  {"--delay", "", "MS", "", kRunSection, kDrawn, Display::kEither, "", kDrawnPlaces, 0, 1000,
   "a whole number of milliseconds", "pause MS ms (0 to 1000) after every step shown", nullptr,
   [](Out& o, Text v, Error&) {
     o.window.delay = static_cast<int>(wholeValue(v));
     // A delay of 0 is a valid value, so the number alone could not tell that the option was
     // there.
     return o.delayGiven = true;
   }},
  {"--record", "", "FILE", "", kRunSection, kDrawn, Display::kEither, "", kDrawnPlaces, 1, 0, "a file name",
   "write the keys to FILE, the options to FILE.args", nullptr,
   [](Out& o, Text v, Error&) { o.recordFile = std::string(v); return true; }},
  {"--gif", "", "FILE", "", kRunSection, kDrawn, Display::kEither, "", kDrawnPlaces, 1, 0, "a file name",
   "write an animated GIF of the session to FILE", nullptr,
   [](Out& o, Text v, Error&) { o.gifFile = std::string(v); return true; }},
  {"--gif-every", "", "N", "", kRunSection, kDrawn, Display::kHeadless, "--gif",
   "--gif headless (--headless, --batch or --replay)", 1, 32767,
   "a whole number of steps", "headless: a GIF frame every N steps, 1 to 32767", nullptr,
   [](Out& o, Text v, Error&) { o.gifEvery = static_cast<int>(wholeValue(v)); return true; }},
  {"--set", "", "NAME=VALUE", "", kRunSection, kUseAnything, Display::kEither, "", "", 1, 0, "NAME=VALUE",
   "start with parameter NAME at VALUE (repeatable)", isSetting,
   [](Out& o, Text v, Error&) {
     // Split at the first '=', so "a=b=c" sets a to "b=c". isSetting has made sure that there is
     // one with a name before it.
     const std::size_t equals = v.find('=');
     o.settings.emplace_back(std::string(v.substr(0, equals)), std::string(v.substr(equals + 1)));
     return true;
   }},
  {"--replay", "", "FILE", "", kRunSection, kRunOrEdit, Display::kEither, "",
   "the Run (not with --batch, a pattern tool, --summary, --report or --sweep)", 1, 0,
   "a file name", "headless: a --record FILE with its FILE.args", nullptr,
   [](Out& o, Text v, Error&) { o.learning.replayFile = std::string(v); return true; }},
  {"--help", "-h", "", "", kRunSection, kUseAnything, Display::kEither, "", "", 1, 0, "",
   "show this help and exit", nullptr,
   [](Out& o, Text, Error&) { return o.help = true; }},
  {"--version", "", "", "", kRunSection, kUseAnything, Display::kEither, "", "", 1, 0, "",
   "show the version and exit", nullptr,
   [](Out& o, Text, Error&) { return o.version = true; }},

  {"--check", "", "", "[FILE...]", kPatternSection, kUseCheck, Display::kEither, "", "", 1, 0, "",
   "read files as a Run would; report surprises", nullptr,
   chooseTool<PatternTool::kCheck>},
  {"--edit-patterns", "", "FILE", "", kPatternSection, kUseEdit, Display::kEither, "", "", 1, 0,
   "a pattern file", "draw the patterns of FILE (or of a new one)", nullptr,
   chooseWithFile<PatternTool::kEdit>},
  {"--import", "", "", "IMAGE...", kPatternSection, kUseImport, Display::kEither, "", "", 1, 0, "",
   "PNG images as pattern text, one pattern each", nullptr,
   chooseTool<PatternTool::kImport>},
  {"--threshold", "", "N", "", kPatternSection, kUseImport, Display::kEither, "", "--import", 1, 0,
   "'auto' or a whole number from 0 to 255",
   "a cell is on below luminance N (0 to 255) or auto", isThreshold,
   [](Out& o, Text v, Error&) {
     // -1 stands for auto and lies outside the 0 to 255 that isThreshold lets through, so the two
     // cannot be confused.
     o.tool.threshold = v == "auto" ? -1 : static_cast<int>(wholeValue(v));
     return true;
   }},
  {"--trim", "", "", "", kPatternSection, kUseImport, Display::kEither, "", "--import", 1, 0, "",
   "crop each image to its ink first (the default)", nullptr,
   [](Out& o, Text, Error&) { return o.tool.trim = true; }},
  {"--no-trim", "", "", "", kPatternSection, kUseImport, Display::kEither, "", "--import", 1, 0, "",
   "keep the margins round the ink", nullptr,
   [](Out& o, Text, Error&) { o.tool.trim = false; return true; }},
  {"--invert", "", "", "", kPatternSection, kUseImport, Display::kEither, "", "--import", 1, 0, "",
   "swap on and off", nullptr,
   [](Out& o, Text, Error&) { return o.tool.invert = true; }},
  {"--export", "", "FILE", "OUT.png", kPatternSection, kUseExport, Display::kEither, "", "", 1, 0,
   "a pattern file", "the patterns of FILE as one picture (at most 4096)", nullptr,
   chooseWithFile<PatternTool::kExport>},
  {"--noisy", "", "FILE", "", kPatternSection, kUseNoisy, Display::kEither, "", "", 1, 0, "a pattern file",
   "FILE's patterns with cells flipped, as text", nullptr,
   chooseWithFile<PatternTool::kNoisy>},
  {"--flip", "", "P", "", kPatternSection, kUseNoisy, Display::kEither, "", "--noisy", 1, 0,
   "a probability from 0 to 1", "each cell flipped with probability P, 0 to 1", isProbability,
   [](Out& o, Text v, Error&) { o.tool.flip = probabilityText(v); return true; }},
  {"--seed", "", "S", "", kPatternSection, kUseNoisy, Display::kEither, "", "--noisy", 1, 0,
   "a whole number from 0 to 18446744073709551615", "the same seed S, the same copy", isSeed,
   [](Out& o, Text v, Error&) { o.tool.seed = std::string(v); return true; }},
  {"--output", "-o", "FILE", "", kPatternSection, kUseImport | kUseNoisy, Display::kEither, "",
   "--import and --noisy", 1, 0, "a file name", "--import, --noisy: FILE, when all went well",
   nullptr, [](Out& o, Text v, Error&) { o.tool.output = std::string(v); return true; }},
  {"--fix-line-ends", "", "", "FILE...", kPatternSection, kUseFix, Display::kEither, "", "", 1, 0, "",
   "rewrite the files with CR LF line ends", nullptr,
   chooseTool<PatternTool::kFixLineEnds>},

  {"--workspace", "", "[DIR]", "", kDesktopSection, kUseRun, Display::kEither, "",
   "the program's start (not with --batch or a pattern tool)", 1, 0, "a folder after '='",
   "the examples in DIR; start in one of its folders", nullptr,
   [](Out& o, Text v, Error&) { o.workspaceFolder = std::string(v); return o.workspace = true; }},

  {"--summary", "", "", "", kLearningSection, kUseBatch | kUseReport, Display::kEither, "",
   "--batch or on its own", 1, 0, "", "each pattern's class and hidden units, the totals",
   nullptr, [](Out& o, Text, Error&) { return o.learning.summary = true; }},
  {"--report", "", "FILE.html", "", kLearningSection, kUseBatch | kUseReport, Display::kEither, "",
   "--batch or on its own", 1, 0, "a file name", "the Run as one self-contained page", nullptr,
   [](Out& o, Text v, Error&) { o.learning.reportFile = std::string(v); return true; }},
  {"--sweep", "", "NAME=FROM:TO:STEP", "", kLearningSection, kUseSweep, Display::kEither, "",
   "Runs of its own, with --set, --jobs, --sweep-plan, --sweep-png", 1, 0,
   "NAME=FROM:TO:STEP", "a Run per value (repeat for a grid), as CSV", isSweep,
   [](Out& o, Text v, Error&) {
     SweepRange range;
     // The result needs no test: isSweep has split the same text with success before take is
     // called.
     splitSweep(v, range);
     // Added, not replaced: repeated --sweep options stay in the order given, and their number is
     // what checkCombinations counts.
     o.learning.sweeps.push_back(range);
     return true;
   }},
  {"--jobs", "", "N", "", kLearningSection, kUseSweep, Display::kEither, "", "--sweep", 1, 1024,
   "a whole number of Runs at a time", "Runs at a time, 1 to 1024 (default: the cores)", nullptr,
   [](Out& o, Text v, Error&) { o.learning.jobs = static_cast<int>(wholeValue(v)); return true; }},
  {"--sweep-plan", "", "DIR", "", kLearningSection, kUseSweep, Display::kEither, "", "--sweep", 1, 0,
   "a folder (or -)", "the sweep as a folder of Runs for any machine (-: its command lines)",
   nullptr, [](Out& o, Text v, Error&) { o.learning.sweepPlan = std::string(v); return true; }},
  {"--gather", "", "DIR", "", kLearningSection, kUseGather, Display::kEither, "",
   "a planned sweep's folder on its own (not with --sweep or --set)", 1, 0,
   "a folder", "the CSV of a planned sweep's Runs, made in DIR", nullptr,
   [](Out& o, Text v, Error&) { o.learning.gatherFolder = std::string(v); return true; }},
  {"--sweep-png", "", "FILE", "", kLearningSection, kUseSweep | kUseGather, Display::kEither, "",
   "--sweep or --gather", 1, 0,
   "a file name", "with two swept names: a heat map of classes and test_in_class", nullptr,
   [](Out& o, Text v, Error&) { o.learning.sweepPicture = std::string(v); return true; }},
};
// clang-format on

// The tools are the options of their section that apply to themselves alone.
std::string toolNames() {
  std::string names;
  for (const OptionRule& rule : kRules) {
    // An option of this section that belongs to a tool, such as --trim, says so in appliesTo and
    // is passed over. A new tool's row must therefore leave appliesTo empty, and a new helper
    // option must fill it, or the message in choose names the wrong words.
    if (rule.section != kPatternSection || *rule.appliesTo != '\0') continue;
    names += (names.empty() ? "" : ", ") + std::string(rule.name);
  }
  return names;
}

// The rule for a long or a short name, or null. The empty shortName of most rows cannot match,
// because splitOption gives a name of at least two characters. The pointers stay valid, as the
// table is const and does not grow.
const OptionRule* findRule(std::string_view name) {
  for (const OptionRule& rule : kRules) {
    if (name == rule.name || name == rule.shortName) return &rule;
  }
  return nullptr;
}

// Rows whose value is not a plain number carry the range 1 to 0, which is empty and so marks them.
bool isNumber(const OptionRule& rule) { return rule.least <= rule.most; }

// What the value must be, as a refusal says it: "a whole number from 1 to 16".
std::string needs(const OptionRule& rule) {
  std::string text = rule.needs;
  if (isNumber(rule)) {
    text += " from " + std::to_string(rule.least) + " to " + std::to_string(rule.most);
  }
  return "option " + quoted(rule.name) + " needs " + text;
}

// The value of one option, checked against its rule.
bool checkValue(const OptionRule& rule, std::string_view value, std::string& error) {
  long long number = 0;
  // A range goes before a check function, and a row with neither asks just for a value that is not
  // empty. The number itself is dropped; the take function reads it again with wholeValue.
  const bool fits = isNumber(rule)       ? parseWhole(value, rule.least, rule.most, number)
                    : rule.check != nullptr ? rule.check(value)
                                          : !value.empty();
  // For --scale 17 this reads "option '--scale' needs a whole number from 1 to 16, not '17'"; an
  // empty value leaves out the last part.
  if (!fits) error = needs(rule) + (value.empty() ? "" : ", not " + quoted(value));
  return fits;
}

// What runs, from the options given: a tool first, then a sweep, a batch Run, the
// summary or report of an earlier Run, the Run.
Use whatRuns(const CommandLine& out) {
  // The order decides which option gets refused when two ask for different things. With --check
  // and --sweep the tool wins, and checkWhereOptionsApply then refuses --sweep, whose uses lack
  // kUseCheck.
  switch (out.tool.tool) {
    case PatternTool::kCheck: return kUseCheck;
    case PatternTool::kEdit: return kUseEdit;
    case PatternTool::kImport: return kUseImport;
    case PatternTool::kExport: return kUseExport;
    case PatternTool::kNoisy: return kUseNoisy;
    case PatternTool::kFixLineEnds: return kUseFix;
    case PatternTool::kNone: break;
  }
  if (!out.learning.sweeps.empty()) return kUseSweep;
  if (!out.learning.gatherFolder.empty()) return kUseGather;
  // Before the test for a report: --batch with --summary is a batch Run that also gives the
  // summary, not a report on an earlier Run.
  if (out.batch) return kUseBatch;
  if (out.learning.summary || !out.learning.reportFile.empty()) return kUseReport;
  return kUseRun;
}

// The name must be the long one: an option typed as -o is in the list by its rule, whose name is
// --output.
bool given(const std::vector<const OptionRule*>& seen, std::string_view name) {
  for (const OptionRule* rule : seen) {
    if (name == rule->name) return true;
  }
  return false;
}

// Each option given applies to what runs, or is refused naming where it applies.
bool checkWhereOptionsApply(const CommandLine& out, const std::vector<const OptionRule*>& seen,
                            std::string& error) {
  const Use running = whatRuns(out);
  // --replay does not set out.headless, so it is added here; --batch sets it when taken.
  const bool headless = out.headless || !out.learning.replayFile.empty();
  for (const OptionRule* rule : seen) {
    const bool missing = *rule->goesWith != '\0' && !given(seen, rule->goesWith);
    // A window option is shown when headless is false, a headless one when it is true. With
    // --headless --scale 2 the rule is kWindow and headless is true, so --scale is refused as
    // applying only to a window.
    const bool shown = rule->display == Display::kEither ||
                       (rule->display == Display::kHeadless) == headless;
    if ((rule->uses & running) == 0 || !shown || missing) {
      // The options are tested in the order they were first given, and the first misfit makes the
      // message. The rows with an empty appliesTo do not get here: --set, --help and --version
      // apply to every use, and a tool's own use is the one whatRuns returns for it.
      error = std::string(rule->name) + " applies only to " + rule->appliesTo;
      return false;
    }
  }
  return true;
}

// The combinations the table cannot tell.
bool checkCombinations(const CommandLine& out, std::string& error) {
  // Runs after checkWhereOptionsApply, so each option given is known to apply to what runs; what
  // remains are conflicts between options that share a use.
  const LearningOptions& learning = out.learning;
  const bool sweep = !learning.sweeps.empty();
  if (!learning.sweepPicture.empty() && sweep && learning.sweeps.size() != 2) {
    error = "option '--sweep-png' needs exactly two swept names";
  } else if (!learning.sweepPlan.empty() && (learning.jobs > 0 || !learning.sweepPicture.empty())) {
    // jobs is 0 unless --jobs was given, since its range begins at 1.
    error = "options '--jobs' and '--sweep-png' do not go with '--sweep-plan': its Runs are made "
            "elsewhere ('--gather DIR --sweep-png FILE' draws them)";
  } else if (!learning.gatherFolder.empty() && (sweep || !out.settings.empty())) {
    // --set has to be caught here because its row lets it apply to everything.
    error = "option '--gather' reads a planned sweep: it goes with '--sweep-png' only";
  } else if (!learning.replayFile.empty() && !out.recordFile.empty()) {
    error = "option '--replay' runs a recorded session: not with '--record'";
  } else if (out.tool.tool == PatternTool::kNoisy &&
             (out.tool.flip.empty() || out.tool.seed.empty())) {
    // Empty means not given: the checks of --flip and --seed let no empty text through, and
    // probabilityText gives at least "0" for what it accepts.
    error = "option '--noisy' needs --flip P and --seed S";
  } else {
    return true;
  }
  return false;
}

// A word of the program's that names a file is most likely a pattern file the program
// was meant to read; the tools that take files as their words are not asked.
bool checkStrayFiles(const CommandLine& out, std::size_t wordsBeforeEnd, std::string& error) {
  // --edit-patterns and --noisy are not in this list: their file is the option's own value, so a
  // further file name among the words is still a stray one.
  const PatternTool tool = out.tool.tool;
  if (tool == PatternTool::kCheck || tool == PatternTool::kImport ||
      tool == PatternTool::kExport || tool == PatternTool::kFixLineEnds) {
    return true;
  }
  // Starts at 1 to pass over the program's own name. Words after "--" lie beyond wordsBeforeEnd
  // and are not tested, which is the way to hand on a word that happens to name a file.
  for (std::size_t i = 1; i < wordsBeforeEnd; ++i) {
    std::error_code failure;
    // The form with an error code does not throw for a name that cannot be looked up; such a word,
    // usually /H, counts as no file.
    if (!std::filesystem::is_regular_file(out.arguments[i], failure)) continue;
    error = quoted(out.arguments[i]) +
            " is a file, not an option: the program reads its patterns from anninn1.dat and "
            "anntest1.dat in the current folder (see --check, --edit-patterns)";
    return false;
  }
  return true;
}

// "--name=value" gives name and value apart; "--name" gives no value.
struct Option {
  // Both are views into the word of argv, not copies.
  std::string_view name;
  std::string_view value;
  // Tells "--output=", an empty value, from "--output", whose value is the next word.
  bool hasValue = false;
};

Option splitOption(std::string_view text) {
  Option option;
  // Words with a single dash are not split, so "-o=FILE" is looked up whole and is unknown. The
  // first '=' ends the name: "--set=a=1" gives "--set" and "a=1".
  const std::size_t equals = text.substr(0, 2) == "--" ? text.find('=') : std::string_view::npos;
  option.name = text.substr(0, equals);
  if (equals != std::string_view::npos) {
    option.value = text.substr(equals + 1);
    option.hasValue = true;
  }
  return option;
}

// One option word (and the word after it when that is its value).
bool takeOption(const OptionRule& rule, const Option& option, int argc, char** argv, int& i,
                CommandLine& out, std::string& error) {
  std::string_view value = option.value;
  // The first character of argument picks the case: none for a flag, '[' for an optional value,
  // anything else for a required one.
  const bool optional = *rule.argument == '[';
  if (*rule.argument == '\0') {
    if (option.hasValue) {
      error = "option " + quoted(rule.name) + " takes no value";
      return false;
    }
  } else if (optional) {
    // The optional value is the next word unless that is an option.
    if (option.hasValue && value.empty()) {
      // "--workspace=" is refused, while a bare "--workspace" goes on with an empty value, which
      // stands for the default folder.
      error = needs(rule);
      return false;
    }
    if (!option.hasValue && i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
      // i is the caller's loop index: moving it on keeps the value from being read again as a word
      // of its own.
      value = argv[++i];
    }
  } else {
    if (!option.hasValue && i + 1 >= argc) {
      error = needs(rule);
      return false;
    }
    // The next word is the value whatever it begins with, as "--sweep-plan -" needs.
    if (!option.hasValue) value = argv[++i];
    if (!checkValue(rule, value, error)) return false;
  }
  // The result says whether the option was accepted. Flags return the true they have just stored;
  // one that stores false, as --no-trim does, has to return true separately.
  return rule.take(out, value, error);
}

}  // namespace

// Lives as long as the program, so callers may keep the reference and pointers into it.
const std::vector<OptionRule>& optionRules() { return kRules; }

// One pass takes the words apart and checks each value by itself; the checks that need the whole
// line follow at the end, so the order of the options does not matter to them. The arguments are
// argv's own pointers, so argv must outlive out. After a refusal out holds what was taken so far.
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error) {
  out = CommandLine{};
  error.clear();
  if (argc > 0) out.arguments.push_back(argv[0]);
  std::vector<const OptionRule*> seen;
  std::size_t wordsBeforeEnd = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view text = argv[i];
    // A lone "-" is too short to be an option and goes to the program like any other word.
    if (optionsEnded || text.size() < 2 || text[0] != '-') {
      out.arguments.push_back(argv[i]);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      // The count at the first "--" marks where the test for stray files stops. A second "--" goes
      // to the program, because optionsEnded is then set.
      wordsBeforeEnd = out.arguments.size();
      continue;
    }
    const Option option = splitOption(text);
    const OptionRule* rule = findRule(option.name);
    if (rule == nullptr) {
      error = "unknown option " + quoted(option.name);
      return false;
    }
    if (!takeOption(*rule, option, argc, argv, i, out, error)) return false;
    // Listed once however often it is given; the values themselves were handled by take, which for
    // most options keeps the last.
    if (!given(seen, rule->name)) seen.push_back(rule);
  }
  if (!optionsEnded) wordsBeforeEnd = out.arguments.size();
  // Help and version are answered even when the other options do not fit together, but an unknown
  // option or a bad value has already been refused in the loop.
  if (out.help || out.version) return true;
  // The first check that fails writes the message and the later ones are skipped; the one that
  // asks the file system comes last.
  return checkWhereOptionsApply(out, seen, error) && checkCombinations(out, error) &&
         checkStrayFiles(out, wordsBeforeEnd, error);
}

namespace {

// One line of --help: "  -o, --output FILE" and the help beside it, or under it when the
// name is too long for the column.
std::string helpLine(const OptionRule& rule) {
  constexpr std::size_t kColumn = 28;
  std::string left = "  ";
  left += *rule.shortName != '\0' ? std::string(rule.shortName) + ", " : std::string();
  left += rule.name;
  if (*rule.argument != '\0') left += std::string(" ") + rule.argument;
  if (*rule.operands != '\0') left += std::string(" ") + rule.operands;
  // At least two spaces must part the name from the help. "  --scale N" has 11 characters and gets
  // 17 spaces; "  --sweep NAME=FROM:TO:STEP" has 27, and 27 + 2 is more than 28, so its help goes
  // on the next line.
  const bool fits = left.size() + 2 <= kColumn;
  left += fits ? std::string(kColumn - left.size(), ' ') : "\n" + std::string(kColumn, ' ');
  return left + rule.help + "\n";
}

}  // namespace

std::string usageText() {
  std::string text =
      "Usage: zorvane [OPTION]... [/H]\n"
      "       zorvane48 [OPTION]... [/H]\n"
      "Trains two small neural networks on 8x8 on/off patterns and shows them at work.\n";
  const char* section = "";
  for (const OptionRule& rule : kRules) {
    // A heading is written when the section changes from one row to the next, so the rows of a
    // section must stand together in the table or its heading appears twice.
    if (std::string_view(rule.section) != section) {
      section = rule.section;
      text += std::string("\n") + section + "\n";
    }
    text += helpLine(rule);
    // "--" is handled by the parser and has no row, so its line is added by hand. It closes the
    // first section as long as --version is the last row there.
    if (std::string_view(rule.name) == "--version") {
      text += "  --                        end of options: the words after it go as they are\n";
    }
  }
  return text +
         "\n"
         "Keys of the window (the program never sees them):\n"
         "  F5 pause and resume, F6 one step while paused, F7 slower, F8 faster,\n"
         "  F9 full speed, F11 or Alt+Return full screen, F12 save zorvane-NNNN.png\n"
         "\n"
         "Arguments:\n"
         "  /H                        the high-resolution mode on EGA adapters\n"
         "\n"
         "Exit status, the same for every tool:\n"
         "  0    done\n"
         "  1    a problem with a file or its contents\n"
         "  2    a usage error\n"
         "  130, 143, 129  a sweep interrupted by SIGINT, SIGTERM, SIGHUP\n"
         "The Run itself ends with 0 after STOP, 1 after Escape or a failed graphics\n"
         "start, and N after a failed file operation (\"Runtime error N at ...\").\n"
         "The man page tells each option in full.\n";
}
