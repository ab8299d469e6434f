/*
 * Expands sweep ranges into decimal texts, crosses them into a grid of Runs, and handles the text
 * around those Runs: command words, CSV rows, logs and whole files. sweepValues turns the bounds
 * into integers of one common scale, steps through them without floating point and has
 * setParameterFromText accept each result; sweepGrid then combines the lists. Values stay text
 * from there on, so a Run's command words and its CSV row spell them alike. Where names are paired
 * with run.values by index, there must be a value for each name.
 */
#include "app/sweep_grid.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "screens/parameter_editor.h"

namespace {

// A fixed-point number: `units` of 10^-decimals. Below 10^9 with at most 9 decimals, so
// that any two of them scaled alike, and their difference, fit a long long.
struct Decimal {
  // -1.25 is held as units -125 with decimals 2.
  long long units = 0;
  int decimals = 0;
};

constexpr int kMostDecimals = 9;
constexpr int kMostWholeDigits = 9;

bool parseDecimal(std::string_view text, Decimal& out) {
  std::size_t at = 0;
  // The index moves on only when the first character is a sign, so "+" is skipped as well, but
  // only "-" makes the number negative.
  const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+') && text[at++] == '-';
  long long units = 0;
  int decimals = 0, whole = 0, digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // A second point ends up here too and is refused.
    if (c < '0' || c > '9') return false;
    ++digits;
    // Leading zeros do not use up the digits allowed before the point: "007" counts as one. They
    // do count in digits, so "0" is a number while "-" and "." are not.
    if (point) {
      if (++decimals > kMostDecimals) return false;
    } else if ((whole > 0 || c != '0') && ++whole > kMostWholeDigits) {
      return false;
    }
    units = units * 10 + (c - '0');
  }
  if (digits == 0) return false;
  out.units = negative ? -units : units;
  out.decimals = decimals;
  return true;
}

// Expects decimals to be no smaller than the value's own; 1.5 at 3 decimals goes from 15 to 1500.
long long scaled(const Decimal& value, int decimals) {
  long long units = value.units;
  for (int i = value.decimals; i < decimals; ++i) units *= 10;
  return units;
}

std::string decimalText(long long units, int decimals) {
  const bool negative = units < 0;
  std::string digits = std::to_string(negative ? -units : units);
  if (decimals > 0) {
    // Pads with zeros so that a digit stands before the point: 5 with 2 decimals becomes "005" and
    // then "0.05". The sign is added last, to keep it out of the padding.
    if (digits.size() <= static_cast<std::size_t>(decimals)) {
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

// An integer parameter takes no value with a point; its field is 16 bits wide, and a
// value beyond them would be swept as another one.
bool integerParameter(const std::string& name) {
  std::string ignored;
  // Tells the kind of parameter by the wording of the refusal, so this depends on "not an integer"
  // staying in that message.
  return !setParameterFromText(name, "0.5", ignored) && ignored.find("not an integer") != std::string::npos;
}

bool withinSixteenBits(const Decimal& value) {
  return value.decimals > 0 || (value.units >= -32768 && value.units <= 32767);
}

}  // namespace

bool sweepValues(const SweepRange& range, std::vector<std::string>& values, std::string& error) {
  const std::string typed = "--sweep " + range.name + "=" + range.from + ":" + range.to + ":" + range.step + ": ";
  // The bounds go through the setter first, so an unknown name is refused in its words. STEP is
  // left out because it is a distance, not a value of the parameter.
  for (const std::string* bound : {&range.from, &range.to}) {
    if (!setParameterFromText(range.name, *bound, error)) {
      error = typed + error;
      return false;
    }
  }
  Decimal from, to, step;
  if (!parseDecimal(range.from, from) || !parseDecimal(range.to, to) ||
      !parseDecimal(range.step, step)) {
    error = typed + "FROM, TO and STEP must be plain decimal numbers of at most " +
            std::to_string(kMostWholeDigits) + " digits before the point and " +
            std::to_string(kMostDecimals) + " after it";
    return false;
  }
  if (integerParameter(range.name) && !(withinSixteenBits(from) && withinSixteenBits(to))) {
    error = typed + range.name + " takes whole numbers from -32768 to 32767";
    return false;
  }
  // The finest of the three sets the scale: 0 to 1 by 0.25 becomes 0, 100 and 25 with 2 decimals,
  // and gives "0.00", "0.25" and so on to "1.00".
  const int decimals = std::max({from.decimals, to.decimals, step.decimals});
  const long long first = scaled(from, decimals), last = scaled(to, decimals),
                  stride = scaled(step, decimals);
  // Must stand before the divisions below.
  if (stride == 0) {
    error = typed + "STEP must not be 0";
    return false;
  }
  // 10 to 0 by -5 gives 2 and passes; 0 to 10 by -5 gives -2 and is refused.
  if ((last - first) / stride < 0) {
    error = typed + "STEP must lead from FROM to TO";
    return false;
  }
  // The division drops the remainder, so TO is included only when a step lands on it: 0 to 10 by 4
  // gives 3 values, 0, 4 and 8. Equal bounds give one value.
  const long long count = (last - first) / stride + 1;
  // The limit is tested on the count, before a long list could be built.
  if (count > static_cast<long long>(kMostSweepRuns)) {
    error = typed + "more than " + std::to_string(kMostSweepRuns) + " values";
    return false;
  }
  values.clear();
  // Each value must be accepted, not just the bounds. When one is refused, values is left holding
  // the list up to and including it.
  for (long long k = 0; k < count; ++k) {
    values.push_back(decimalText(first + k * stride, decimals));
    if (!setParameterFromText(range.name, values.back(), error)) {
      error = typed + error;
      return false;
    }
  }
  return true;
}

std::vector<std::vector<std::string>> sweepGrid(const std::vector<std::vector<std::string>>& values) {
  // Starts with one empty row for the first list to extend; with no lists at all, that row is the
  // result. The last list varies fastest: {1,2} and {a,b} give 1a, 1b, 2a, 2b. An empty list
  // empties the grid.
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

void writeSweepHeader(std::FILE* out, const std::vector<std::string>& names) {
  for (const std::string& name : names) std::fprintf(out, "%s,", name.c_str());
  std::fputs("classes,test_in_class,exit\n", out);
}

void writeSweepRow(std::FILE* out, const SweepRun& run) {
  for (const std::string& value : run.values) std::fprintf(out, "%s,", value.c_str());
  // Unknown fields stay empty but keep their commas, so the columns line up: a Run with value 0.5,
  // no summary and a negative exit code is written as "0.5,,,".
  if (run.summarised) {
    std::fprintf(out, "%d,%d", run.summary.classes, run.summary.testInClass);
  } else {
    std::fputc(',', out);
  }
  if (run.exitCode >= 0) {
    std::fprintf(out, ",%d\n", run.exitCode);
  } else {
    std::fputs(",\n", out);
  }
}

std::vector<std::string> sweepRunWords(const std::vector<std::pair<std::string, std::string>>& settings,
                                       const std::vector<std::string>& names, const SweepRun& run) {
  std::vector<std::string> words{"--batch"};
  for (const auto& [name, value] : settings) {
    words.push_back("--set");
    words.push_back(name + "=" + value);
  }
  // The swept pairs follow the fixed ones; settings are applied in order, so a swept value wins
  // over a fixed one of the same name.
  for (std::size_t i = 0; i < names.size(); ++i) {
    words.push_back("--set");
    words.push_back(names[i] + "=" + run.values[i]);
  }
  return words;
}


std::string lastLogLine(const std::string& folder) {
  std::FILE* in = std::fopen((folder + "/run.log").c_str(), "rb");
  if (in == nullptr) return "";
  std::string line, last;
  for (int c = 0; (c = std::fgetc(in)) != EOF;) {
    // Either character ends a line, and blank lines are passed over, so the pair "\r\n" does not
    // wipe out the line before it. Of a long line the first 200 characters are kept.
    if (c == '\n' || c == '\r') {
      if (!line.empty()) last = line;
      line.clear();
    } else if (line.size() < 200) {
      line += static_cast<char>(c);
    }
  }
  std::fclose(in);
  // Text after the last line end counts as the last line.
  return line.empty() ? last : line;
}

namespace {

// The Run's values as " NAME=VALUE" for each name.
std::string sweepSetting(const std::vector<std::string>& names, const SweepRun& run) {
  std::string setting;
  // Each pair brings its own leading space, which is why the message in reportFailedRun has none
  // after "of".
  for (std::size_t i = 0; i < names.size(); ++i) setting.append(" ").append(names[i]).append("=").append(run.values[i]);
  return setting;
}

}  // namespace

void reportFailedRun(const char* programName, const std::vector<std::string>& names,
                     const SweepRun& run, const std::string& folder) {
  std::fprintf(stderr, "%s: the Run of%s ended with exit code %d: %s\n", programName,
               sweepSetting(names, run).c_str(), run.exitCode, lastLogLine(folder).c_str());
}

bool readWholeFile(const std::string& path, std::string& text) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  text.clear();
  char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the file is closed. After an error text holds the part already read.
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  return read;
}

// Empty parts inside the text are kept, but a separator at the end adds none: "a,,b" gives three
// parts, "a,b," two, and an empty text none.
std::vector<std::string> splitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(separator, from);
    if (to == std::string::npos) to = text.size();
    parts.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return parts;
}
