#include "app/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/pattern_files.h"
#include "app/run_summary.h"
#include "platform/session/indexed_png.h"
#include "platform/system/file_rules.h"
#include "screens/parameter_editor.h"

namespace {

constexpr int kWhite = 15, kLightGrey = 7, kBlack = 0, kBlue = 1, kRed = 4;
constexpr int kCellSide = 6;
constexpr int kGridSide = 8 * kCellSide + 1;
constexpr int kWeightSide = 4;
// From no weight to the unit's largest: black, blue, magenta, red, light red, brown,
// yellow, white.
constexpr int kWeightRamp[] = {0, 1, 5, 4, 12, 6, 14, 15};
constexpr int kWeightLevels = static_cast<int>(sizeof kWeightRamp / sizeof kWeightRamp[0]);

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
      if (x % kCellSide == 0 || y % kCellSide == 0) {
        pixel = kLightGrey;
      } else if (pattern.on[y / kCellSide][x / kCellSide]) {
        pixel = static_cast<unsigned char>(colour);
      }
    }
  }
  return image(pixels, kGridSide, title);
}

std::string unitImage(const std::vector<long long>& weights, int unit) {
  const auto first = weights.begin() + static_cast<std::ptrdiff_t>(unit) * 64;
  const long long largest = *std::max_element(first, first + 64);
  const int side = 8 * kWeightSide;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const long long weight = first[(y / kWeightSide) * 8 + x / kWeightSide];
      pixels[static_cast<std::size_t>(y) * side + x] = static_cast<unsigned char>(weightColour(weight, largest));
    }
  }
  return image(pixels, side, "unit " + std::to_string(unit + 1));
}

PatternList firstPatterns(const char* name, std::size_t count) {
  PatternList patterns = readablePatternFile(name) ? readPatternFile(name) : PatternList{};
  // The Run read the missing ones as empty patterns.
  patterns.resize(count);
  return patterns;
}

std::string classText(int unit) { return unit == 0 ? "none" : std::to_string(unit); }

void patternRows(std::string& page, const char* kind, const PatternList& inputs, const PatternList& hidden,
                 const PatternList& outputs, const RunSummary& summary, bool test) {
  const std::vector<PatternOutcome>& outcomes = test ? summary.test : summary.training;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const std::string name = std::string(kind) + " pattern " + std::to_string(i + 1);
    page += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + patternImage(inputs[i], kBlack, name) +
            "</td><td>" + patternImage(hidden[i], kBlue, name + ", hidden representation") +
            "</td><td>" + patternImage(outputs[i], kRed, name + ", output unit") + "</td><td>" +
            classText(outcomes[i].outputUnit) + "</td><td>" + std::to_string(outcomes[i].hiddenUnits) +
            "</td>";
    if (test) {
      const std::string own = i < summary.training.size() ? classText(summary.training[i].outputUnit) : "-";
      page += "<td>" + own + "</td><td>" + (summary.inClass(i) ? "yes" : "no") + "</td>";
    }
    page += "</tr>\n";
  }
}

std::string reportPage(const char* programName, const std::string& folder, const RunSummary& summary,
                       const std::vector<long long>& weights) {
  const PatternList trainingInputs = firstPatterns("anninn1.dat", summary.training.size());
  const PatternList testInputs = firstPatterns("anntest1.dat", summary.test.size());
  const PatternList hidden1 = firstPatterns("annhid1.dat", summary.training.size());
  const PatternList output1 = firstPatterns("annout1.dat", summary.training.size());
  const PatternList hidden2 = firstPatterns("annhid2.dat", summary.test.size());
  const PatternList output2 = firstPatterns("annout2.dat", summary.test.size());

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
      "img { image-rendering: pixelated; vertical-align: middle; }\n"
      ".units { display: grid; grid-template-columns: repeat(8, max-content); gap: 6px; }\n"
      ".units figure { margin: 0; text-align: center; font-size: small; }\n"
      "</style>\n</head>\n<body>\n<h1>A Run of " +
      std::string(programName) + "</h1>\n<p>The files of the Run in " + escaped(folder) + ".</p>\n";

  page += "<h2>Parameters</h2>\n<p>In force for this report: the defaults and the --set options "
          "given (a Run's files do not record them).</p>\n<table>\n"
          "<tr><th>Parameter</th><th>Name</th><th>Value</th></tr>\n";
  for (const ParameterText& parameter : parameterTexts()) {
    page += "<tr><td>" + escaped(parameter.label) + "</td><td>" + parameter.fieldName + "</td><td>" +
            escaped(parameter.value) + "</td></tr>\n";
  }
  page += "</table>\n<h2>What the network learned</h2>\n<p>" + escaped(summaryTotals(summary)) +
          ". A class is the output unit that won the pattern; test pattern <i>n</i> belongs to "
          "training pattern <i>n</i>.</p>\n";

  page += "<h2>Training patterns</h2>\n<table>\n<tr><th>Pattern</th><th>Input</th><th>Hidden "
          "representation</th><th>Output unit</th><th>Class</th><th>Hidden units</th></tr>\n";
  patternRows(page, "training", trainingInputs, hidden1, output1, summary, false);
  page += "</table>\n<h2>Test patterns</h2>\n<table>\n<tr><th>Pattern</th><th>Input</th><th>Hidden "
          "representation</th><th>Output unit</th><th>Class</th><th>Hidden units</th><th>Training "
          "pattern's class</th><th>In class</th></tr>\n";
  patternRows(page, "test", testInputs, hidden2, output2, summary, true);

  page += "</table>\n<h2>What each Network 1 unit learned</h2>\n<p>The 64 weights of every unit "
          "as it left the last training pattern (anntr1.wei), on its own scale from black (none) "
          "to white (its largest), laid out as the input sheet.</p>\n<div class=\"units\">\n";
  for (int unit = 0; unit < 64; ++unit) {
    page += "<figure>" + unitImage(weights, unit) + "<figcaption>" + std::to_string(unit + 1) +
            "</figcaption></figure>\n";
  }
  page += "</div>\n</body>\n</html>\n";
  return page;
}

bool writeWhole(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

std::string base64(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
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
  while ((c = std::fgetc(in)) != EOF && c != '\n') {
  }
  std::size_t count = 0;
  std::string token;
  bool good = true;
  auto take = [&]() {
    if (token.empty() || count >= thousandths.size()) return;
    // "-1.234": a sign, digits, a point and the decimals, of which three count.
    std::size_t at = token[0] == '-' ? 1 : 0;
    long long value = 0;
    int decimals = -1;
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
  if (good) take();
  std::fclose(in);
  return good;
}

int weightColour(long long weight, long long largest) {
  if (largest <= 0 || weight <= 0) return kWeightRamp[0];
  const long long level = (weight * (kWeightLevels - 1) + largest / 2) / largest;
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
  if (!readWeightDump("anntr1.wei", weights, reason)) {
    std::fprintf(stderr, "%s: --report: %s\n", programName, reason.c_str());
    return 1;
  }
  char folder[4096];
  if (::getcwd(folder, sizeof folder) == nullptr) std::snprintf(folder, sizeof folder, ".");
  const std::string page = reportPage(programName, folder, summary, weights);

  std::string temporary = file + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    std::fprintf(stderr, "%s: --report: %s cannot be written (%s)\n", programName, file.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // mkstemp makes it private; the page gets the mode a new file would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const bool written = writeWhole(fd, page) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    std::fprintf(stderr, "%s: --report: %s cannot be written (%s)\n", programName, file.c_str(),
                 std::strerror(written ? errno : error));
    ::unlink(temporary.c_str());
    return 1;
  }
  std::fprintf(stderr, "%s: wrote the report %s\n", programName, file.c_str());
  return 0;
}
