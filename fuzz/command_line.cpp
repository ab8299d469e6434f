// Fuzz target: any bytes as a command line, split at zero bytes into the words of the
// argument vector (the first word is the program's name). parseCommandLine must answer
// with an error text or with options whose program arguments are words of the vector in
// their order; every --set pair it gives must then be taken by setParameterFromText
// exactly when the name is a parameter's and the value reads by the editor's rules.
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/network_state.h"
#include "fuzz/harness.h"
#include "fuzz/reference_model.h"
#include "platform/system/console.h"
#include "screens/parameter_editor.h"

namespace {

// The splitting loop ends once there is one word more than this, so an input gives at most 257
// words; the 257th is then empty and the bytes after it are ignored.
constexpr std::size_t kMaxWords = 256;

// Exactly one of the two member pointers is set, and the non-null one tells whether the parameter
// is an integer or a real.
struct Field {
  const char* name;
  std::int16_t NetworkState::*integer;
  Real NetworkState::*real;
};

// A name outside this table is expected to be refused, so a parameter that setParameterFromText
// takes must also have its row here.
constexpr Field kFields[] = {
    {"patternCount", &NetworkState::patternCount, nullptr},
    {"neighbourX", &NetworkState::neighbourX, nullptr},
    {"neighbourY", &NetworkState::neighbourY, nullptr},
    {"learningRate", nullptr, &NetworkState::learningRate},
    {"net1Cycles", &NetworkState::net1Cycles, nullptr},
    {"net2Epochs", &NetworkState::net2Epochs, nullptr},
    {"inhibition", nullptr, &NetworkState::inhibition},
    {"normalization", nullptr, &NetworkState::normalization},
    {"maxRandom", nullptr, &NetworkState::maxRandom},
};

void checkSetting(const std::string& name, const std::string& value) {
  setDefaults();
  const Field* field = nullptr;
  for (const Field& candidate : kFields) {
    if (name == candidate.name) field = &candidate;
  }
  std::int32_t integer = 0;
  Real real{};
  bool valid = false;
  if (field != nullptr && field->integer != nullptr) {
    valid = value.size() <= kModelTextLimit ? modelInteger(value, integer)
                                            : parseIntegerText(value, integer);
    // A value beyond 16 bits is refused; a hexadecimal one is taken as its pattern.
    const bool hexadecimal = value.find('$') != std::string::npos;
    valid = valid && ((integer >= -32768 && integer <= 32767) ||
                      (hexadecimal && static_cast<std::uint32_t>(integer) <= 0xFFFFu));
  } else if (field != nullptr) {
    valid = value.size() <= kModelTextLimit ? modelRealGrammar(value) && modelReal(value, real)
                                            : parseRealText(value, real);
  }
  std::string error;
  const bool taken = setParameterFromText(name, value, error);
  FUZZ_CHECK(taken == valid, "--set %s=%s is %s", printable(name).c_str(), printable(value).c_str(),
             taken ? "taken" : "refused");
  FUZZ_CHECK(taken == error.empty(), "--set %s=%s: the error text is \"%s\"",
             printable(name).c_str(), printable(value).c_str(), printable(error).c_str());
  if (!taken) return;
  if (field->integer != nullptr) {
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(integer));
    FUZZ_CHECK(state.*field->integer == low, "--set %s=%s stores %d, not %d", name.c_str(),
               printable(value).c_str(), state.*field->integer, low);
  } else {
    FUZZ_CHECK(sameBits(state.*field->real, real), "--set %s=%s stores %.21Lg, not %.21Lg",
               name.c_str(), printable(value).c_str(), static_cast<long double>(state.*field->real),
               static_cast<long double>(real));
  }
}

void runInput(const std::uint8_t* data, std::size_t size) {
  // One word exists before any byte is read, so even an empty input has a program name and argc is
  // at least 1.
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size && words.size() <= kMaxWords; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  // The pointers lead into the strings of words, so they are taken only after the vector has
  // stopped growing, and words must stay unchanged from here on.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  CommandLine cli;
  // Starts non-empty, so a successful parse has to clear the text, not merely leave it alone.
  std::string error = "left over";
  const bool parsed = parseCommandLine(argc, argv.data(), cli, error);
  FUZZ_CHECK(parsed == error.empty(), "parsing %s, yet the error text is \"%s\"",
             parsed ? "succeeded" : "failed", printable(error).c_str());
  if (!parsed) return;

  // The program's arguments: the name first, then words of the vector in their order; a
  // word that looks like one of our options only after an end of options.
  FUZZ_CHECK(!cli.arguments.empty() && cli.arguments[0] == argv[0],
             "the program's name is not the first argument");
  int previous = 0;
  for (std::size_t n = 1; n < cli.arguments.size(); ++n) {
    // Pointers are compared, not texts, so two equal words stay distinct. Starting past the
    // previous match keeps the order and uses no word twice: arguments from words 2 and 5 move
    // previous from 0 to 2 to 5.
    int index = previous + 1;
    while (index < argc && argv[index] != cli.arguments[n]) ++index;
    // Must come before the word is read, since argv[argc] is the null pointer.
    FUZZ_CHECK(index < argc, "argument %zu is not a later word of the command line", n);
    const std::string_view word = argv[index];
    bool afterEnd = false;
    // Only words before this one count, so a first "--" may not itself be handed on, while in "p
    // -- --x" the word "--x" may.
    for (int i = 1; i < index; ++i) afterEnd = afterEnd || std::strcmp(argv[i], "--") == 0;
    FUZZ_CHECK(afterEnd || word.size() < 2 || word.substr(0, 2) != "--",
               "the option \"%s\" was handed on as an argument", printable(word).c_str());
    previous = index;
  }
  FUZZ_CHECK(cli.window.scale >= 0 && cli.window.scale <= 16, "scale %d", cli.window.scale);
  // -1 is --threshold auto, the default.
  FUZZ_CHECK(cli.tool.threshold >= -1 && cli.tool.threshold <= 255, "threshold %d", cli.tool.threshold);
  const PatternTool tool = cli.tool.tool;
  FUZZ_CHECK((tool != PatternTool::kEdit && tool != PatternTool::kExport &&
              tool != PatternTool::kNoisy) || !cli.tool.file.empty(),
             "a pattern tool without its file");

  setProgramArguments(static_cast<int>(cli.arguments.size()), cli.arguments.data());
  FUZZ_CHECK(argumentCount() == static_cast<int>(cli.arguments.size()) - 1,
             "argumentCount is %d for %zu words", argumentCount(), cli.arguments.size());
  for (int n = 1; n <= argumentCount(); ++n) {
    FUZZ_CHECK(std::strcmp(argument(n), cli.arguments[static_cast<std::size_t>(n)]) == 0,
               "argument(%d) is \"%s\"", n, printable(argument(n)).c_str());
  }
  // The arguments point into words, which ends with this call, so the list is emptied before
  // returning.
  setProgramArguments(0, nullptr);

  for (const auto& [name, value] : cli.settings) {
    FUZZ_CHECK(!name.empty() && name.find('=') == std::string::npos, "--set with the name \"%s\"",
               printable(name).c_str());
    checkSetting(name, value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startHarness("command_line");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    // Parsing has to report bad input through its error text, so a stop of the program is a fault
    // whatever its code.
    runInput(data, size);
  } catch (const HarnessStop& stop) {
    harnessFault("the command line stopped the program with code %d", stop.exitCode);
  }
  return 0;
}
