// Fuzz target: any bytes as the weight dump "anntr2.wei". readWeights must take the
// numbers the model finds (the first line skipped, every byte of code 32 or less a
// separator, a text cut at 64 characters, 0.0 past the end), or stop with error 106 at
// the first that is not a number, having stored those before it. The weights it gives
// must survive the writer: written and read back they move by at most half a thousandth
// (and the cut of the expansion), and from then on writing and reading change nothing,
// as far as the written digits carry the value's three decimals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/network_state.h"
#include "fuzz/harness.h"
#include "fuzz/reference_model.h"
#include "pipeline/trace_files.h"
#include "platform/system/console.h"
#include "platform/system/runtime_errors.h"

namespace {

constexpr int kWeightCount = kUnitCount * kUnitCount;
constexpr std::size_t kNumberTextLimit = 64;

// The weights as the model reads them; the index of the first text that is no number,
// or kWeightCount when all are.
struct ModelDump {
  Real weights[kWeightCount];
  int invalidAt = kWeightCount;
};

void readModelDump(const std::uint8_t* data, std::size_t size, ModelDump& dump) {
  ModelFile file(data, size);
  file.skipLine();
  for (int k = 0; k < kWeightCount; ++k) {
    while (!file.atEnd() && file.peekChar() <= 32) file.readChar();
    std::string text;
    while (!file.atEnd() && file.peekChar() > 32) {
      const int character = file.readChar();
      if (text.size() < kNumberTextLimit) text += static_cast<char>(character);
    }
    dump.weights[k] = Real(0);
    if (!text.empty() && !parseRealText(text, dump.weights[k])) {
      dump.invalidAt = k;
      return;
    }
  }
}

// The writer rounds the decimal expansion cut after the build's count of significant
// digits. With 12 (zorvane48) a value of 10^8 or more keeps fewer than four decimals in
// it, so the third is cut instead of rounded, and each further write may take one unit
// of the last digit off: only smaller values come back unchanged. With 18 (zorvane)
// every single-precision value does.
#if ZORVANE_REAL48
constexpr long double kStableMagnitude = 1e8L;
#else
constexpr long double kStableMagnitude = 1e39L;
#endif

Real& weightAt(int k) { return state.weights[k / kUnitCount + 1][k % kUnitCount + 1]; }

// readWeights; the code of the stop, 0 when it returned.
int readWeightsStopCode() {
  try {
    readWeights();
  } catch (const HarnessStop& stop) {
    return stop.exitCode;
  }
  return 0;
}

void fillWeights(Real value) {
  for (int k = 0; k < kWeightCount; ++k) weightAt(k) = value;
}

void runInput(const std::uint8_t* data, std::size_t size) {
  writeInputFile("anntr2.wei", data, size);
  static ModelDump model;
  model = ModelDump{};
  readModelDump(data, size, model);

  fillWeights(Real(0.25));
  const int code = readWeightsStopCode();
  FUZZ_CHECK(!textFile5.isOpen(), "readWeights left anntr2.wei open (stop code %d)", code);
  if (model.invalidAt < kWeightCount) {
    FUZZ_CHECK(code == kInvalidNumericFormat, "value %d is no number, yet the stop code is %d",
               model.invalidAt + 1, code);
  } else {
    FUZZ_CHECK(code == 0, "every value is a number, yet readWeights stopped with code %d", code);
  }
  for (int k = 0; k < model.invalidAt; ++k) {
    FUZZ_CHECK(sameBits(weightAt(k), model.weights[k]) && isFiniteReal(weightAt(k)),
               "weight %d is %.9Lg, the model reads %.9Lg", k + 1,
               static_cast<long double>(weightAt(k)), static_cast<long double>(model.weights[k]));
  }
  if (code != 0) return;

  // The round trip through the writer.
  static Real read[kWeightCount], once[kWeightCount];
  for (int k = 0; k < kWeightCount; ++k) read[k] = weightAt(k);
  state.stage = 2;
  writeWeights();
  FUZZ_CHECK(readWeightsStopCode() == 0, "a written dump does not read back: %s",
             printable(readScratchFile("anntr2.wei")).c_str());
  for (int k = 0; k < kWeightCount; ++k) {
    once[k] = weightAt(k);
    const long double before = static_cast<long double>(read[k]);
    const long double after = static_cast<long double>(once[k]);
    FUZZ_CHECK(std::fabs(after - before) <= 0.0005L + std::fabs(before) * 0x1p-22L,
               "weight %d moved from %.12Lg to %.12Lg in the round trip", k + 1, before, after);
  }
  // Equal values write the same text (a zero of either sign as "0.000"), so the values
  // alone tell that the dump has stopped changing.
  writeWeights();
  FUZZ_CHECK(readWeightsStopCode() == 0, "a rewritten dump does not read back");
  for (int k = 0; k < kWeightCount; ++k) {
    const long double before = static_cast<long double>(once[k]);
    const long double after = static_cast<long double>(weightAt(k));
    if (std::fabs(before) < kStableMagnitude) {
      FUZZ_CHECK(weightAt(k) == once[k], "weight %d changed from %.12Lg to %.12Lg when rewritten",
                 k + 1, before, after);
    } else {
      FUZZ_CHECK(std::fabs(after - before) <= 0.0005L + std::fabs(before) * 0x1p-22L,
                 "weight %d moved from %.12Lg to %.12Lg when rewritten", k + 1, before, after);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startHarness("weight_reader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  runInput(data, size);
  return 0;
}
