/*
 * Builds one HTML page about a finished Run and writes it out. runReportTool reads the Run's
 * summary and the weight dump, reportPage turns them and the pattern files into the page, and
 * writePage delivers it; a failure in either of the first two reads ends the tool before the
 * output is touched. The page is one growing string to which the section helpers append in reading
 * order, with pictures drawn as palette pixels, encoded as PNG and inlined. Weights are held as
 * whole thousandths, so the scale and the legend need integer arithmetic only.
 */
#include "app/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pattern_files.h"
#include "app/run_agreement.h"
#include "app/run_summary.h"
#include "platform/picture/palette.h"
#include "platform/session/indexed_png.h"
#include "platform/system/file_operations.h"
#include "platform/system/file_rules.h"
#include "platform/system/run_files.h"
#include "screens/parameter_editor.h"

namespace {

constexpr int kCellSide = 6;
// Eight cells of six pixels, each starting with its grid line, and one more pixel for the closing
// line: 8 * 6 + 1 = 49.
constexpr int kGridSide = 8 * kCellSide + 1;
constexpr int kWeightSide = 4;
// From no weight to the largest, each colour of the palette lighter than the one before:
// black, red, brown, light red, yellow, white.
constexpr int kWeightRamp[] = {0, 4, 6, 12, 14, 15};
constexpr int kWeightLevels = static_cast<int>(sizeof kWeightRamp / sizeof kWeightRamp[0]);

// Each character is looked at once, so the ampersand of an entity just written is not escaped
// again. A single quote passes unchanged, so attributes holding this text must stand in double
// quotes.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// `pixels` must hold side * side palette numbers, row by row. The picture is shown at twice its
// size: a 49-pixel grid takes 98 pixels on the page. When the encoding fails the result is empty
// text, and the page goes on without that picture.
std::string image(const std::vector<unsigned char>& pixels, int side, const std::string& title) {
  std::vector<unsigned char> png;
  if (!encodeIndexedPng(pixels.data(), side, side, png)) return "";
  return "<img src=\"data:image/png;base64," + base64(png) + "\" width=\"" + std::to_string(2 * side) +
         "\" height=\"" + std::to_string(2 * side) + "\" alt=\"" + escaped(title) + "\" title=\"" +
         escaped(title) + "\">";
}

// A pattern as a grid: white cells within light grey lines, the on cells in `colour`.
std::string patternImage(const Pattern& pattern, int colour, const std::string& title) {
  std::vector<unsigned char> pixels(kGridSide * kGridSide, kWhite);
  for (int y = 0; y < kGridSide; ++y) {
    for (int x = 0; x < kGridSide; ++x) {
      unsigned char& pixel = pixels[static_cast<std::size_t>(y) * kGridSide + x];
      // Pixels 0, 6, 12 and so on up to 48 are lines. As row and column 48 are caught here, the
      // divisions below give cells 0 to 7 and stay inside the 8 x 8 pattern.
      if (x % kCellSide == 0 || y % kCellSide == 0) {
        pixel = kLightGrey;
      } else if (pattern.on[y / kCellSide][x / kCellSide]) {
        pixel = static_cast<unsigned char>(colour);
      }
    }
  }
  return image(pixels, kGridSide, title);
}

std::string unitImage(const std::vector<long long>& weights, int unit, long long largest) {
  const auto first = weights.begin() + static_cast<std::ptrdiff_t>(unit) * 64;
  const int side = 8 * kWeightSide;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Each weight covers a block of 4 x 4 pixels: x = 13, y = 6 lies in column 3 of row 1 and
      // shows weight 11 of the unit.
      const long long weight = first[(y / kWeightSide) * 8 + x / kWeightSide];
      pixels[static_cast<std::size_t>(y) * side + x] = static_cast<unsigned char>(weightColour(weight, largest));
    }
  }
  return image(pixels, side, "unit " + std::to_string(unit + 1));
}

// A pattern file as the Run read it: at least `count` patterns, the missing ones empty.
PatternList runPatterns(const char* name, std::size_t count) {
  PatternList patterns = readablePatternFile(name) ? readPatternFile(name) : PatternList{};
  // patternRow indexes the three lists with one number, so none may be shorter than the Run's
  // count: with 10 patterns in the Run and 7 left in the file, the last three pictures are blank
  // grids. Patterns beyond `count` are kept.
  if (patterns.size() < count) patterns.resize(count);
  return patterns;
}

std::string classText(int unit) { return unit == 0 ? "none" : std::to_string(unit); }

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string thousandths(long long value) {
  const long long whole = (value < 0 ? -value : value);
  // Adding 1000 and cutting off the first digit keeps the leading zeros of the decimals: -50 gives
  // 1050, then "050", and so "-0.050". The sign is set apart because the whole part of such a
  // value is 0 and would lose it.
  const std::string decimals = std::to_string(1000 + whole % 1000).substr(1);
  return (value < 0 ? "-" : "") + std::to_string(whole / 1000) + "." + decimals;
}

// The classes in order, "none" last, each with the patterns of `outcomes` in it.
std::vector<std::pair<int, std::vector<std::size_t>>> byClass(const std::vector<PatternOutcome>& outcomes) {
  std::vector<std::pair<int, std::vector<std::size_t>>> classes;
  // Round 65 stands for output unit 0, which puts the patterns without a class at the end. Classes
  // without a member are left out, and members keep ascending pattern numbers.
  for (int unit = 1; unit <= 65; ++unit) {
    const int outputUnit = unit == 65 ? 0 : unit;
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      if (outcomes[i].outputUnit == outputUnit) members.push_back(i);
    }
    if (!members.empty()) classes.emplace_back(outputUnit, std::move(members));
  }
  return classes;
}

// The pictures of one Run's file set, read once.
struct RunPictures {
  PatternList inputs, hidden, outputs;
};

void patternRow(std::string& page, const char* kind, const RunPictures& pictures, const RunSummary& summary,
                std::size_t i, bool test) {
  const PatternOutcome& outcome = (test ? summary.test : summary.training)[i];
  const std::string name = std::string(kind) + " pattern " + std::to_string(i + 1);
  page += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + patternImage(pictures.inputs[i], kBlack, name) +
          "</td><td>" + patternImage(pictures.hidden[i], kBlue, name + ", hidden representation") + "</td><td>" +
          patternImage(pictures.outputs[i], kRed, name + ", output unit") + "</td><td>" +
          classText(outcome.outputUnit) + "</td><td>" + std::to_string(outcome.hiddenUnits) + "</td>";
  if (test) {
    // There may be more test patterns than training patterns; one without a partner shows a dash.
    const std::string own = i < summary.training.size() ? classText(summary.training[i].outputUnit) : "-";
    page += "<td>" + own + "</td><td>" + (summary.inClass(i) ? "yes" : "no") + "</td>";
  }
  page += "</tr>\n";
}

// The first kMostDrawn patterns drawn, grouped by the class they landed in; each class
// counted in full.
void patternTable(std::string& page, const char* kind, const RunPictures& pictures, const RunSummary& summary,
                  bool test) {
  const std::vector<PatternOutcome>& outcomes = test ? summary.test : summary.training;
  const std::size_t drawn = std::min(outcomes.size(), kMostDrawnPatterns);
  if (drawn < outcomes.size()) {
    page += "<p>The first " + std::to_string(drawn) + " of the " + std::to_string(outcomes.size()) + " " + kind +
            " patterns are drawn; each class counts all of them.</p>\n";
  }
  // Must match the header cells below, as the class headings span the whole table: six shared
  // columns and two more for test patterns.
  const int columns = test ? 8 : 6;
  page += std::string("<table>\n<tr><th>Pattern</th><th>Input</th><th>Hidden representation</th><th>Output "
                      "unit</th><th>Class</th><th>Hidden units</th>") +
          (test ? "<th>Training pattern's class</th><th>In class</th>" : "") + "</tr>\n";
  for (const auto& [unit, members] : byClass(outcomes)) {
    // A class whose members all lie beyond the drawn ones still gets its heading, with "0 drawn"
    // and no rows.
    const std::size_t shown = static_cast<std::size_t>(
        std::count_if(members.begin(), members.end(), [&](std::size_t i) { return i < drawn; }));
    std::string heading = (unit == 0 ? std::string("No class") : "Class " + std::to_string(unit)) + ": " +
                          counted(members.size(), "pattern", "patterns");
    if (shown < members.size()) heading += ", " + std::to_string(shown) + " drawn";
    page += "<tr class=\"class\"><th colspan=\"" + std::to_string(columns) + "\">" + heading + "</th></tr>\n";
    for (const std::size_t i : members) {
      if (i < drawn) patternRow(page, kind, pictures, summary, i, test);
    }
  }
  page += "</table>\n";
}

// Each unit's count of training patterns whose hidden representation has it on.
std::array<std::size_t, 64> unitWins(const PatternList& hidden) {
  std::array<std::size_t, 64> wins{};
  for (const Pattern& pattern : hidden) {
    // Unit 10, counted from 0, is row 1, column 2. A pattern with several units on counts for each
    // of them, so the sum can exceed the number of patterns.
    for (int unit = 0; unit < 64; ++unit) wins[unit] += pattern.on[unit / 8][unit % 8] ? 1 : 0;
  }
  return wins;
}

std::string colourText(int colour) {
  char text[8];
  // The mask leaves at most six hexadecimal digits; with the # and the closing zero they fill the
  // eight characters of `text` exactly.
  std::snprintf(text, sizeof text, "#%06X", kPalette[colour] & 0xFFFFFFu);
  return text;
}

// The colours of the weights with the values each stands for.
std::string weightLegend(long long largest) {
  std::string legend = "<table class=\"legend\">\n<tr><th>Colour</th><th>Weights</th></tr>\n";
  for (int level = 0; level < kWeightLevels; ++level) {
    // weightColour's rounding: level k from (k - 1/2) to (k + 1/2) steps of largest / (levels - 1).
    const long long low = ((2 * level - 1) * largest + kWeightLevels - 1) / (2 * (kWeightLevels - 1));
    const long long high = ((2 * level + 1) * largest + kWeightLevels - 1) / (2 * (kWeightLevels - 1));
    // `high` is the next level's `low`, so a row ends one thousandth below it and the rows do not
    // overlap. With a largest weight of 1.000 the first row ends at 0.099, the second runs from
    // 0.100 to 0.299 and the last from 0.900 to 1.000.
    std::string values = level == 0 ? "up to " + thousandths(high - 1)
                         : level == kWeightLevels - 1 ? thousandths(low) + " to " + thousandths(largest)
                                                      : thousandths(low) + " to " + thousandths(high - 1);
    // Without a positive weight weightColour gives black for everything, so the first row takes
    // all and the others none.
    if (largest <= 0) values = level == 0 ? "all" : "none";
    legend += "<tr><td><span class=\"swatch\" style=\"background: " + colourText(kWeightRamp[level]) +
              "\"></span></td><td>" + values + "</td></tr>\n";
  }
  return legend + "</table>\n";
}

void unitsSection(std::string& page, const std::vector<long long>& weights, const PatternList& hidden) {
  // `weights` must not be empty, since the maximum is dereferenced; readWeightDump makes it 4096
  // long. The floor of 0 keeps a dump of negative weights from giving a negative scale.
  const long long largest = std::max(0LL, *std::max_element(weights.begin(), weights.end()));
  const std::array<std::size_t, 64> wins = unitWins(hidden);
  std::string winners;
  int winning = 0;
  for (int unit = 0; unit < 64; ++unit) {
    if (wins[unit] == 0) continue;
    winners += (winning++ == 0 ? "" : ", ") + std::to_string(unit + 1);
  }
  page += "<h2>What each Network 1 unit learned</h2>\n<p>The 64 weights of every unit as it left the last "
          "training pattern (anntr1.wei), laid out as the input sheet, on one scale for all units: the "
          "lighter, the larger the weight (the largest is " + thousandths(largest) + "). " +
          std::to_string(winning) + " of 64 units won a training pattern (were on in its hidden "
          "representation)" + (winning > 0 ? ": " + winners : std::string()) +
          "; they are framed in blue.</p>\n" + weightLegend(largest) + "<div class=\"units\">\n";
  for (int unit = 0; unit < 64; ++unit) {
    const std::string won = wins[unit] == 0 ? "never won" : "won " + counted(wins[unit], "pattern", "patterns");
    page += std::string("<figure") + (wins[unit] > 0 ? " class=\"won\"" : "") + ">" + unitImage(weights, unit, largest) +
            "<figcaption>" + std::to_string(unit + 1) + ": " + won + "</figcaption></figure>\n";
  }
  page += "</div>\n";
}

void classesTable(std::string& page, const RunSummary& summary) {
  page += "<table>\n<tr><th>Class</th><th>Training patterns</th><th>Test patterns in it</th></tr>\n";
  // byClass leaves out empty classes, so the two lists can differ in length and are matched by
  // class number, not by position. A class found in just one of them shows 0 for the other; one
  // found in neither gets no row.
  const auto training = byClass(summary.training), test = byClass(summary.test);
  for (int unit = 1; unit <= 65; ++unit) {
    const int outputUnit = unit == 65 ? 0 : unit;
    std::size_t counts[2] = {0, 0};
    for (int which = 0; which < 2; ++which) {
      for (const auto& [member, list] : which == 0 ? training : test) {
        if (member == outputUnit) counts[which] = list.size();
      }
    }
    if (counts[0] + counts[1] == 0) continue;
    page += "<tr><td>" + classText(outputUnit) + "</td><td>" + std::to_string(counts[0]) + "</td><td>" +
            std::to_string(counts[1]) + "</td></tr>\n";
  }
  page += "</table>\n";
}

std::string parameterTable(std::size_t runPatterns) {
  std::string table = "<table>\n<tr><th>Parameter</th><th>Name</th><th>Value</th></tr>\n";
  for (const ParameterText& parameter : parameterTexts()) {
    // The option's value gives way here to the count from the Run's files; runDisagreements
    // reports a difference between the two.
    const bool count = parameter.fieldName == "patternCount";
    table += "<tr><td>" + escaped(parameter.label) + "</td><td>" + parameter.fieldName + "</td><td>" +
             (count ? std::to_string(runPatterns) + " (the Run's files)" : escaped(parameter.value)) + "</td></tr>\n";
  }
  return table + "</table>\n";
}

long long patternCountInForce() {
  for (const ParameterText& parameter : parameterTexts()) {
    if (parameter.fieldName == "patternCount") return std::atoll(parameter.value.c_str());
  }
  return 0;
}

std::string reportPage(const char* programName, const std::string& folder, const RunSummary& summary,
                       const std::vector<long long>& weights) {
  const std::size_t training = summary.training.size(), tests = summary.test.size();
  const RunPictures trainingPictures{runPatterns(kTrainingSetFile, training), runPatterns(kTrainingHiddenFile, training),
                               runPatterns(kTrainingOutputFile, training)};
  const RunPictures testPictures{runPatterns(kTestSetFile, tests), runPatterns(kTestHiddenFile, tests),
                                 runPatterns(kTestOutputFile, tests)};
  const std::vector<std::string> disagreements = runDisagreements(training, tests, patternCountInForce());

  // The policy lets the browser load only images held in data: addresses and styles written in the
  // page. A script, an outside style sheet or a linked picture added later would be blocked until
  // the policy names it.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" +
      std::string(kReportMarker) + "\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
      "style-src 'unsafe-inline'\">\n<title>" +
      std::string(programName) + ": a Run in " + escaped(folder) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 2em; color: #222; }\n"
      "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
      "td, th { border: 1px solid #bbb; padding: 4px 8px; text-align: center; }\n"
      "tr.class th { background: #eee; text-align: left; }\n"
      "img { image-rendering: pixelated; vertical-align: middle; }\n"
      ".warning { border: 2px solid #c00; background: #fee; padding: 0 1em; margin-bottom: 1.5em; }\n"
      ".swatch { display: inline-block; width: 2em; height: 1em; border: 1px solid #888; }\n"
      ".units { display: grid; grid-template-columns: repeat(8, max-content); gap: 6px; }\n"
      ".units figure { margin: 0; text-align: center; font-size: small; }\n"
      ".units figure.won img { outline: 3px solid #0000AA; }\n"
      "</style>\n</head>\n<body>\n<h1>A Run of " +
      std::string(programName) + "</h1>\n<p>The files of the Run in " + escaped(folder) + ".</p>\n";
  if (!disagreements.empty()) {
    page += "<div class=\"warning\">\n";
    for (const std::string& text : disagreements) page += "<p><b>Warning:</b> " + escaped(text) + "</p>\n";
    page += "</div>\n";
  }

  page += "<h2>Parameters</h2>\n<p>The number of input patterns as the Run's files hold it; the others as in "
          "force for this report: the defaults and the --set options given (a Run's files do not record "
          "them).</p>\n" + parameterTable(training);
  page += "<h2>What the network learned</h2>\n<p>" + escaped(summaryTotals(summary)) +
          ". A class is the output unit that won the pattern; test pattern <i>n</i> belongs to "
          "training pattern <i>n</i>.</p>\n";
  classesTable(page, summary);
  page += "<h2>Training patterns by class</h2>\n";
  patternTable(page, "training", trainingPictures, summary, false);
  page += "<h2>Test patterns by class</h2>\n";
  patternTable(page, "test", testPictures, summary, true);
  unitsSection(page, weights, trainingPictures.hidden);
  page += "</body>\n</html>\n";
  return page;
}

// A device or a pipe is written as it is; a plain file (or none) is replaced whole, keeping
// its mode.
bool writePage(const std::string& file, const std::string& page, std::string& reason) {
  struct stat status {};
  // No status is taken as a new file. A folder goes this way too, because ReplacedFile::open
  // refuses it with a reason. The chain stops at the first step that fails, and the destructor
  // then discards the temporary file.
  if (::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
    ReplacedFile replaced;
    return replaced.open(file, reason) && replaced.write(page, reason) && replaced.commit(reason);
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  int error = fd < 0 ? errno : writeAll(fd, page) ? 0 : errno;
  // A close can report a write that failed late, so it counts as a failure too, but an error from
  // opening or writing is kept as the first cause.
  if (fd >= 0 && !closeFile(fd) && error == 0) error = errno;
  if (error != 0) reason = fileProblem(error);
  return error == 0;
}

}  // namespace

std::string base64(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Up to three bytes form 24 bits, cut into four digits of 6 bits. Bytes past the end count as
    // 0, and digits without any real bits become '='. The single byte 77 gives 19 and 16, so
    // "TQ==".
    const unsigned value = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    out += left > 1 ? kDigits[(value >> 6) & 63] : '=';
    out += left > 2 ? kDigits[value & 63] : '=';
  }
  return out;
}

bool readWeightDump(const std::string& path, std::vector<long long>& thousandths, std::string& reason) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    reason = path + ": " + std::strerror(errno);
    return false;
  }
  thousandths.assign(64 * 64, 0);
  int c = 0;
  // The first line is passed over unread; the values start on the second.
  while ((c = std::fgetc(in)) != EOF && c != '\n') {
  }
  std::size_t count = 0;
  std::string token;
  bool good = true;
  auto take = [&]() {
    // Repeated blanks give empty tokens, and values after the 4096th are dropped without being
    // checked.
    if (token.empty() || count >= thousandths.size()) return;
    // "-1.234": a sign, digits, a point and the decimals, of which three count.
    std::size_t at = token[0] == '-' ? 1 : 0;
    long long value = 0;
    int decimals = -1;
    // Digits after the third decimal are checked but cut off, not rounded: "-1.2345" becomes
    // -1234. The bound on `value` keeps long numbers from overflowing; a digit beyond it makes the
    // token no weight.
    for (; at < token.size() && good; ++at) {
      if (token[at] == '.' && decimals < 0) {
        decimals = 0;
      } else if (token[at] >= '0' && token[at] <= '9' && value < 1000000000000LL) {
        if (decimals < 3) value = value * 10 + (token[at] - '0');
        if (decimals >= 0) ++decimals;
      } else {
        good = false;
      }
    }
    // Fills up to three decimals: "2.5" holds 25 after one decimal and becomes 2500; "7" has no
    // point, leaves `decimals` at -1, taken as 0, and becomes 7000.
    for (int d = std::max(decimals, 0); d < 3; ++d) value *= 10;
    thousandths[count++] = token[0] == '-' ? -value : value;
    if (!good) reason = path + ": \"" + token + "\" is not a weight";
    token.clear();
  };
  while (good && (c = std::fgetc(in)) != EOF) {
    if (c <= ' ') {
      take();
    } else {
      token += static_cast<char>(c);
    }
  }
  // The last value may end with the file, without a blank after it to trigger `take`.
  if (good) take();
  std::fclose(in);
  return good;
}

int weightColour(long long weight, long long largest) {
  if (largest <= 0 || weight <= 0) return kWeightRamp[0];
  // Adding half of `largest` rounds to the nearest of the steps 0 to 5: with 1000 as the largest,
  // 99 stays at 0, 100 gives 1 and 300 gives 2.
  const long long level = (weight * (kWeightLevels - 1) + largest / 2) / largest;
  // The limit keeps a weight above `largest` at white instead of reading past the end of the ramp.
  return kWeightRamp[std::min<long long>(level, kWeightLevels - 1)];
}

int runReportTool(const char* programName, const std::string& file) {
  RunSummary summary;
  std::string missing, reason;
  if (!summariseRun("", summary, missing)) {
    std::fprintf(stderr, "%s: --report: %s cannot be read: run the networks first\n", programName,
                 missing.c_str());
    return 1;
  }
  std::vector<long long> weights;
  if (!readWeightDump(kTrainingWeightsFile, weights, reason)) {
    std::fprintf(stderr, "%s: --report: %s\n", programName, reason.c_str());
    return 1;
  }
  char folder[4096];
  // The folder's name is only shown on the page, so failing to get it does not end the report.
  if (::getcwd(folder, sizeof folder) == nullptr) std::snprintf(folder, sizeof folder, ".");
  const std::string page = reportPage(programName, folder, summary, weights);

  if (!writePage(file, page, reason)) {
    std::fprintf(stderr, "%s: --report: %s cannot be written (%s)\n", programName, file.c_str(), reason.c_str());
    return 1;
  }
  std::fprintf(stderr, "%s: wrote the report %s\n", programName, file.c_str());
  return 0;
}
