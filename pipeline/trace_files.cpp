// Trace files and weight dumps: the pattern header, the firing report of one pattern,
// and the weight matrix written as one line of three-decimal values and read back.
#include "pipeline/trace_files.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/network_state.h"
#include "core/real.h"
#include "pipeline/grid_files.h"
#include "platform/system/console.h"
#include "platform/system/decimal.h"
#include "platform/system/run_files.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

void writeInteger(TextFile& file, long long value, int width) {
  char text[kNumberTextSize];
  const int length = formatInteger(value, width, text);
  file.write(std::string_view(text, static_cast<std::size_t>(length)));
}

// Every byte of code 32 or less separates the numbers of a dump; bytes above 127 do not.
bool isSeparator(char character) { return static_cast<unsigned char>(character) <= 32; }

// A number's text longer than this is cut: the rest is read and passed over.
constexpr std::size_t kNumberTextLimit = 64;

// The next number of the open dump; 0.0 when only separators are left before its end.
Real readWeightValue(TextFile& file) {
  // The end of the file must be asked for: there readChar yields the mark 26, a
  // separator, without moving.
  while (!file.atEnd() && isSeparator(file.peekChar())) file.readChar();
  char text[kNumberTextLimit];
  std::size_t length = 0;
  while (!file.atEnd() && !isSeparator(file.peekChar())) {
    const char character = file.readChar();
    if (length < kNumberTextLimit) text[length++] = character;
  }
  Real value = Real(0);
  if (length == 0) return value;
  if (!parseRealText(std::string_view(text, length), value)) {
    ioErrorStop(kInvalidNumericFormat, "reading a number from anntr2.wei (invalid numeric format)");
  }
  return value;
}

}  // namespace

void writePatternHeader(TextFile& file) {
  file.write("Pattern number: ");
  writeInteger(file, state.patternNo, 4);
  file.writeLineEnd();
}

void writeFiringReport(TextFile& report, TextFile& grid) {
  // currentUnit is the loop counter here as in the networks: it is a field others read.
  countFromTo(state.currentUnit, 1, state.net1UnitCount, [&report] {
    writeInteger(report, state.currentUnit, 4);
    report.write("  ");
    writeInteger(report, state.fireCount[state.currentUnit], 4);
    report.writeLineEnd();
  });
  report.write("----------------------------");
  report.writeLineEnd();
  report.write("sum firings: ");
  writeInteger(report, state.sumFirings, 4);
  report.writeLineEnd();
  report.writeLineEnd();
  writeGrid(grid);
}

void writeWeights() {
  textFile5.rewrite(state.stage == 2 ? kNetwork2WeightsFile : kTrainingWeightsFile);
  textFile5.write("Last weights");
  textFile5.writeLineEnd();
  // A unit's row of numbers, each with its blank, goes to the file in one write.
  char text[kNumberTextSize];
  char row[kUnitCount * (kNumberTextSize + 1)];
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    std::size_t end = 0;
    for (int input = 1; input <= kUnitCount; ++input) {
      const auto length = static_cast<std::size_t>(formatFixed(state.weights[unit][input], 0, 3, text));
      std::memcpy(row + end, text, length);
      end += length;
      row[end++] = ' ';
    }
    textFile5.write(std::string_view(row, end));
  }
  textFile5.close();
}

namespace {

// The test pass reads the dump back before every test pattern, and it almost never changes
// in between: its last parse is kept with the exact bytes it came from, and a dump with the
// same bytes takes the kept weights instead of being parsed again. A dump larger than the
// buffer, or one that is no regular file, is parsed every time.
struct ParsedDump {
  static constexpr std::size_t kCapacity = 65536;
  bool valid = false;
  std::size_t length = 0;
  char bytes[kCapacity];
  WeightMatrix weights;
};
ParsedDump parsedDump;
char dumpScratch[ParsedDump::kCapacity];

bool dumpUnchanged(TextFile& file) {
  std::size_t length = 0;
  return parsedDump.valid && file.copyContents(dumpScratch, ParsedDump::kCapacity, length) &&
         length == parsedDump.length && std::memcmp(dumpScratch, parsedDump.bytes, length) == 0;
}

void parseDump(TextFile& file) {
  parsedDump.valid = false;
  std::size_t before = 0;
  const bool copied = file.copyContents(parsedDump.bytes, ParsedDump::kCapacity, before);
  file.skipLine();
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    for (int input = 1; input <= kUnitCount; ++input) {
      state.weights[unit][input] = readWeightValue(file);
    }
  }
  // Kept only when the bytes did not change while they were parsed.
  std::size_t after = 0;
  if (copied && file.copyContents(dumpScratch, ParsedDump::kCapacity, after) && after == before &&
      std::memcmp(dumpScratch, parsedDump.bytes, after) == 0) {
    parsedDump.length = after;
    parsedDump.weights = state.weights;
    parsedDump.valid = true;
  }
}

}  // namespace

void readWeights() {
  textFile5.reset(kNetwork2WeightsFile);
  if (dumpUnchanged(textFile5)) {
    state.weights = parsedDump.weights;
  } else {
    parseDump(textFile5);
  }
  textFile5.close();
}
