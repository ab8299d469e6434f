// Fuzz target: any bytes as typed keys and as number texts. Byte 0 chooses the order of
// the reads; the rest are the keys of a scripted keyboard. readInteger, the editor's real
// reading (readNumberToken, then parseRealText), readNumberToken and skipLine run in turn
// until a read stops the program (error 106) or the keys run out (the end of the key
// input); every result and the way it ends must be what a model of the line editor and
// the C library's conversions give. The same bytes, whole and split at blanks, then go to
// the text conversions directly: the grammars agree with regular expressions, every
// accepted text converts (or is out of range) as the C library converts it, and what the
// formatters write reads back.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/real.h"
#include "fuzz/harness.h"
#include "fuzz/reference_model.h"
#include "platform/system/backend.h"
#include "platform/system/console.h"
#include "platform/system/decimal.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

// ---------------------------------------------------------------------------------------
// The keyboard: the input's bytes, then the end of the key input.

class ScriptedKeys final : public Backend {
 public:
  ScriptedKeys(const std::uint8_t* keys, std::size_t count) : keys_(keys), count_(count) {}
  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override { return true; }
  int nextKey() override { return next_ < count_ ? keys_[next_++] : -1; }
  void present() override {}
  void bell() override {}

 private:
  const std::uint8_t* keys_;
  std::size_t count_;
  std::size_t next_ = 0;
};

// A typed line held from an earlier input is dropped: a Return is there to be read when
// none is held.
void forgetTypedLine() {
  static const std::uint8_t kReturn[] = {'\r'};
  installBackend(std::make_unique<ScriptedKeys>(kReturn, 1));
  skipLine();
}

// ---------------------------------------------------------------------------------------
// The model of the line editor: Return ends the line, Backspace takes back a character,
// Escape the whole line, an extended key (0 and its scan code) edits nothing, printable
// characters are kept up to the line's capacity, anything else is dropped. A number is
// the next blank-separated token; an empty line waits for the next.

constexpr std::size_t kLineCapacity = 127;

enum class Read { integer, real, token, skipLine };

class ModelConsole {
 public:
  ModelConsole(const std::uint8_t* keys, std::size_t count) : keys_(keys), count_(count) {}

  // False when the keys run out first.
  bool nextToken(std::string& token) {
    for (;;) {
      if (!pending_ && !readLine()) return false;
      while (next_ < line_.size() && line_[next_] == ' ') ++next_;
      if (next_ < line_.size()) break;
      pending_ = false;
    }
    const std::size_t end = line_.find(' ', next_);
    token = line_.substr(next_, end == std::string::npos ? std::string::npos : end - next_);
    next_ += token.size();
    return true;
  }

  bool skipLine() {
    if (!pending_ && !readLine()) return false;
    pending_ = false;
    return true;
  }

 private:
  int key() { return at_ < count_ ? keys_[at_++] : -1; }

  bool readLine() {
    line_.clear();
    for (;;) {
      const int code = key();
      if (code < 0) return false;
      if (code == 13) break;
      if (code == 0) {
        if (key() < 0) return false;
      } else if (code == 8) {
        if (!line_.empty()) line_.pop_back();
      } else if (code == 27) {
        line_.clear();
      } else if (code >= 32 && code <= 126 && line_.size() < kLineCapacity) {
        line_ += static_cast<char>(code);
      }
    }
    next_ = 0;
    pending_ = true;
    return true;
  }

  const std::uint8_t* keys_;
  std::size_t count_;
  std::size_t at_ = 0;
  std::string line_;
  std::size_t next_ = 0;
  bool pending_ = false;
};

// The outcome of one read: its value, or the stop it ends in.
struct Outcome {
  int stopCode = 0;  // 0: the read returned
  std::int32_t integer = 0;
  Real real{};
  std::string token;
};

Read readNumber(std::uint8_t choice, std::size_t n) {
  return static_cast<Read>((choice >> (2 * (n % 4))) & 3);
}

const char* readName(Read read) {
  switch (read) {
    case Read::integer:
      return "readInteger";
    case Read::real:
      return "readReal";
    case Read::token:
      return "readNumberToken";
    case Read::skipLine:
      return "skipLine";
  }
  return "?";
}

Outcome modelRead(ModelConsole& console, Read read) {
  Outcome outcome;
  if (read == Read::skipLine) {
    if (!console.skipLine()) outcome.stopCode = 1;
    return outcome;
  }
  if (!console.nextToken(outcome.token)) {
    outcome.stopCode = 1;
    return outcome;
  }
  if (read == Read::integer && !modelInteger(outcome.token, outcome.integer)) {
    outcome.stopCode = kInvalidNumericFormat;
  }
  if (read == Read::real &&
      !(modelRealGrammar(outcome.token) && modelReal(outcome.token, outcome.real))) {
    outcome.stopCode = kInvalidNumericFormat;
  }
  return outcome;
}

Outcome consoleRead(Read read) {
  Outcome outcome;
  try {
    char token[kTokenSize];
    switch (read) {
      case Read::integer:
        outcome.integer = readInteger();
        break;
      case Read::real: {
        // The editor's readReal.
        const int length = readNumberToken(token);
        outcome.token.assign(token, static_cast<std::size_t>(length));
        if (!parseRealText(outcome.token, outcome.real)) {
          ioErrorStop(kInvalidNumericFormat,
                      "reading a number from the keyboard (invalid numeric format)");
        }
        break;
      }
      case Read::token:
        outcome.token.assign(token, static_cast<std::size_t>(readNumberToken(token)));
        break;
      case Read::skipLine:
        skipLine();
        break;
    }
  } catch (const HarnessStop& stop) {
    outcome.stopCode = stop.exitCode;
  }
  return outcome;
}

void checkTypedReads(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = data[0];
  const std::uint8_t* keys = data + 1;
  const std::size_t keyCount = size - 1;
  forgetTypedLine();
  installBackend(std::make_unique<ScriptedKeys>(keys, keyCount));
  ModelConsole model(keys, keyCount);
  // Every read takes a key or a token of the held line, or ends a held line: three per
  // key, and a few to spare, are more than the keys allow.
  const std::size_t limit = 3 * keyCount + 8;
  for (std::size_t n = 0;; ++n) {
    FUZZ_CHECK(n < limit, "%zu reads from %zu keys without an end", n, keyCount);
    const Read read = readNumber(choice, n);
    const Outcome expected = modelRead(model, read);
    const Outcome actual = consoleRead(read);
    FUZZ_CHECK(actual.stopCode == expected.stopCode,
               "read %zu (%s) of the token \"%s\" ends with code %d, the model gives %d", n + 1,
               readName(read), printable(expected.token).c_str(), actual.stopCode,
               expected.stopCode);
    if (actual.stopCode != 0) break;
    FUZZ_CHECK(read != Read::integer || actual.integer == expected.integer,
               "readInteger of \"%s\" gives %d, the model %d", printable(expected.token).c_str(),
               actual.integer, expected.integer);
    FUZZ_CHECK(read == Read::integer || read == Read::skipLine || actual.token == expected.token,
               "read %zu (%s) takes the token \"%s\", the model \"%s\"", n + 1, readName(read),
               printable(actual.token).c_str(), printable(expected.token).c_str());
    FUZZ_CHECK(read != Read::real || sameBits(actual.real, expected.real),
               "readReal of \"%s\" gives %.21Lg, the model %.21Lg",
               printable(expected.token).c_str(), static_cast<long double>(actual.real),
               static_cast<long double>(expected.real));
  }
  installBackend(nullptr);
}

// ---------------------------------------------------------------------------------------
// The text conversions themselves.

void checkIntegerText(std::string_view text) {
  std::int32_t value = 0;
  const bool accepted = parseIntegerText(text, value);
  if (text.size() <= kModelTextLimit) {
    std::int32_t expected = 0;
    const bool modelAccepts = modelInteger(text, expected);
    FUZZ_CHECK(accepted == modelAccepts, "parseIntegerText %s \"%s\"",
               accepted ? "accepts" : "refuses", printable(text).c_str());
    FUZZ_CHECK(!accepted || value == expected, "parseIntegerText of \"%s\" gives %d, not %d",
               printable(text).c_str(), value, expected);
  }
  if (!accepted) return;
  char written[kNumberTextSize];
  const int width = static_cast<int>(text.size() % 24);
  const int length = formatInteger(value, width, written);
  const std::string_view shown(written, static_cast<std::size_t>(length));
  const std::string plain = std::to_string(value);
  FUZZ_CHECK(shown.size() == std::max(plain.size(), static_cast<std::size_t>(width)) &&
                 shown.substr(shown.size() - plain.size()) == plain &&
                 shown.find_first_not_of(' ') == shown.size() - plain.size(),
             "formatInteger(%d, %d) gives \"%s\"", value, width, printable(shown).c_str());
  std::int32_t again = 0;
  FUZZ_CHECK(parseIntegerText(plain, again) && again == value,
             "the integer %d written as \"%s\" reads back as %d", value, plain.c_str(), again);
}

void checkRealText(std::string_view text) {
  const bool grammar = isDecimalRealText(text);
  if (text.size() <= kModelTextLimit) {
    FUZZ_CHECK(grammar == modelRealGrammar(text), "isDecimalRealText %s \"%s\"",
               grammar ? "accepts" : "refuses", printable(text).c_str());
  }
  Real value = Real(0.75);
  const bool converted = parseRealText(text, value);
  FUZZ_CHECK(grammar || !converted, "parseRealText converts \"%s\" outside the grammar",
             printable(text).c_str());
  if (!grammar) {
    FUZZ_CHECK(sameBits(value, Real(0.75)), "a refused text changed the value");
    return;
  }
  const std::string owned(text);
  char* end = nullptr;
  std::strtold(owned.c_str(), &end);
  FUZZ_CHECK(end == owned.c_str() + owned.size(), "the C library stops early in \"%s\"",
             printable(text).c_str());
  Real expected{};
  const bool inRange = modelReal(owned, expected);
  FUZZ_CHECK(converted == inRange, "parseRealText %s \"%s\"",
             converted ? "converts the out-of-range" : "refuses the in-range",
             printable(text).c_str());
  if (!converted) return;
  FUZZ_CHECK(sameBits(value, expected) && isFiniteReal(value),
             "parseRealText of \"%s\" gives %.21Lg, the nearest value is %.21Lg",
             printable(text).c_str(), static_cast<long double>(value),
             static_cast<long double>(expected));

  // What the writers make of it reads back.
  char written[kNumberTextSize];
  const int length = formatFixed(decimalExpansion(value), 0, 3, written);
  const std::string_view shown(written, static_cast<std::size_t>(length));
  Real again{};
  FUZZ_CHECK(parseRealText(shown, again), "%.21Lg written as \"%s\" does not read back",
             static_cast<long double>(value), printable(shown).c_str());
  const long double before = static_cast<long double>(value);
  FUZZ_CHECK(
      std::fabs(static_cast<long double>(again) - before) <= 0.0005L + std::fabs(before) * 0x1p-22L,
      "%.21Lg written as \"%s\" reads back as %.21Lg", before, printable(shown).c_str(),
      static_cast<long double>(again));
}

void checkTexts(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  checkIntegerText(whole);
  checkRealText(whole);
  int tokens = 0;
  for (std::size_t at = 0; at < whole.size() && tokens < 64;) {
    const std::size_t start = whole.find_first_not_of(" \r\n\t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = whole.find_first_of(" \r\n\t", start);
    if (end == std::string_view::npos) end = whole.size();
    const std::string_view token = whole.substr(start, end - start);
    checkIntegerText(token);
    checkRealText(token);
    ++tokens;
    at = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startHarness("console_numbers");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  checkTypedReads(data, size);
  checkTexts(data, size);
  return 0;
}
