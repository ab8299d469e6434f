#include "screens/parameter_editor.h"

#include <cstdint>
#include <string>
#include <utility>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/system/console.h"
#include "platform/system/decimal.h"
#include "platform/system/parameter_settings.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

// One line of the list: the digit that picks it is its place in the table, its row on
// the console that place plus 3.
struct Parameter {
  const char* label;
  const char* fieldName;
  std::int16_t NetworkState::*integer;  // null for a real parameter
  Real NetworkState::*real;             // null for an integer parameter
};

constexpr Parameter kParameters[9] = {
    {"1.....Number of Input patterns   : ", "patternCount", &NetworkState::patternCount, nullptr},
    {"2.....Neighboor distance (X dir.): ", "neighbourX", &NetworkState::neighbourX, nullptr},
    {"3.....Neighboor distance (Y dir.): ", "neighbourY", &NetworkState::neighbourY, nullptr},
    {"4.....Learning speed             : ", "learningRate", nullptr, &NetworkState::learningRate},
    {"5.....Number of Cycles (Net1)    : ", "net1Cycles", &NetworkState::net1Cycles, nullptr},
    {"6.....Number of ephocs (Net2)    : ", "net2Epochs", &NetworkState::net2Epochs, nullptr},
    {"7.....Inhibition value           : ", "inhibition", nullptr, &NetworkState::inhibition},
    {"8.....Normalization value        : ", "normalization", nullptr, &NetworkState::normalization},
    {"9.....Max. random value          : ", "maxRandom", nullptr, &NetworkState::maxRandom},
};

constexpr int kParameterCount = sizeof kParameters / sizeof kParameters[0];

// The text each parameter was last set from (by --set or typed in Make), empty while it
// keeps its default: set again from the same texts, the parameters are the same to the bit.
std::string settingTexts[kParameterCount];

void reportSettings() {
  std::string settings;
  for (int i = 0; i < kParameterCount; ++i) {
    if (settingTexts[i].empty()) continue;
    if (!settings.empty()) settings += ' ';
    settings += std::string(kParameters[i].fieldName) + '=' + settingTexts[i];
  }
  reportParameterSettings(settings);
}

void noteSetting(const Parameter& parameter, std::string text) {
  settingTexts[&parameter - kParameters] = std::move(text);
  reportSettings();
}

constexpr int kLabelWidth = 50;  // labels right-aligned, so every value starts in column 51
constexpr int kValueColumn = 51;
constexpr int kPromptRow = 19;

// The integer fields are 16 bits wide: a typed number keeps only its low 16 bits, read
// as a signed value, so 70000 becomes 4464 and 40000 becomes -25536.
std::int16_t lowSixteenBits(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// A real typed on the console: the next blank-separated token of the typed lines, taken
// by the real grammar of the build's Real.
Real readReal(std::string& text) {
  char token[kTokenSize];
  const int length = readNumberToken(token);
  Real value{};
  text.assign(token, static_cast<std::size_t>(length));
  if (!parseRealText(text, value)) {
    ioErrorStop(kInvalidNumericFormat,
                "reading a number from the keyboard (invalid numeric format)");
  }
  return value;
}

void writeValue(const Parameter& parameter) {
  if (parameter.integer != nullptr) {
    writeText(static_cast<int>(state.*parameter.integer));
  } else {
    writeText(decimalExpansion(state.*parameter.real), 1, 3);
  }
}

void drawParameterList() {
  setTextColour(kLightRed);
  writeText("List of Default Parameters", kLabelWidth);
  writeLineEnd();
  writeLineEnd();
  writeLineEnd();
  for (const Parameter& parameter : kParameters) {
    writeText(parameter.label, kLabelWidth);
    writeValue(parameter);
    writeLineEnd();
  }
  setTextColour(kYellow);
  writeText("____________________________________________", 55);
  writeLineEnd();
}

// The new value is typed where the old one stands; the row is not cleared first.
void editParameter(int digit) {
  const Parameter& parameter = kParameters[digit - 1];
  gotoXY(kValueColumn, digit + 3);
  if (parameter.integer != nullptr) {
    state.*parameter.integer = lowSixteenBits(readInteger());
    noteSetting(parameter, std::to_string(state.*parameter.integer));
  } else {
    std::string text;
    state.*parameter.real = readReal(text);
    noteSetting(parameter, std::move(text));
  }
  skipLine();
}

}  // namespace

void editParameters() {
  restorecrtmode();
  // The list is laid out by row from the top: the text screen must come back empty with
  // the cursor at column 1 of row 1, whatever the bells of the menu wrote to it meanwhile.
  clearScreen();
  drawParameterList();
  do {
    gotoXY(36, kPromptRow);
    writeText("   ");  // wipes the digit echoed last time
    writeLineEnd();
    gotoXY(18, kPromptRow);
    writeText("write the number->");
    state.lastKey = readKey();
    if (state.lastKey >= '1' && state.lastKey <= '9') {
      writeText(state.lastKey);
      writeLineEnd();
      editParameter(state.lastKey - '0');
    }
  } while (state.lastKey != kKeyReturn);
  clearScreen();
  setgraphmode(getgraphmode());
}

namespace {

// A parameter holds 16 bits: a number beyond them is refused rather than wrapped; a
// hexadecimal of up to four digits is their pattern ($FFFF is -1).
bool fitsSixteenBits(std::string_view text, std::int32_t number) {
  const bool hexadecimal = text.find('$') != std::string_view::npos;
  return (number >= -32768 && number <= 32767) ||
         (hexadecimal && static_cast<std::uint32_t>(number) <= 0xFFFFu);
}

}  // namespace

bool setParameterFromText(std::string_view name, std::string_view value, std::string& error) {
  for (const Parameter& parameter : kParameters) {
    if (name != parameter.fieldName) continue;
    if (parameter.integer != nullptr) {
      std::int32_t number = 0;
      if (!parseIntegerText(value, number)) {
        error = "the value of " + std::string(name) + " is not an integer: \"" +
                std::string(value) + "\"";
        return false;
      }
      if (!fitsSixteenBits(value, number)) {
        error = std::string(name) + " is a whole number from -32768 to 32767, not " +
                std::string(value);
        return false;
      }
      state.*parameter.integer = lowSixteenBits(number);
      noteSetting(parameter, std::to_string(state.*parameter.integer));
    } else {
      Real number{};
      if (!parseRealText(value, number)) {
        error = "the value of " + std::string(name) + " is not a real number in range: \"" +
                std::string(value) + "\"";
        return false;
      }
      state.*parameter.real = number;
      noteSetting(parameter, std::string(value));
    }
    return true;
  }
  error = "unknown parameter \"" + std::string(name) +
          "\" (known: patternCount, neighbourX, neighbourY, learningRate, net1Cycles, "
          "net2Epochs, inhibition, normalization, maxRandom)";
  return false;
}

void forgetParameterSettings() {
  for (std::string& text : settingTexts) text.clear();
  reportSettings();
}

std::vector<ParameterText> parameterTexts() {
  std::vector<ParameterText> texts;
  for (const Parameter& parameter : kParameters) {
    std::string label = parameter.label;
    label = label.substr(label.find_first_not_of("0123456789."));
    label = label.substr(0, label.find_last_not_of(" :") + 1);
    std::string value;
    if (parameter.integer != nullptr) {
      value = std::to_string(state.*parameter.integer);
    } else {
      char text[kNumberTextSize];
      const int length = formatFixed(state.*parameter.real, 1, 3, text);
      value.assign(text, static_cast<std::size_t>(length));
    }
    texts.push_back({label, parameter.fieldName, value});
  }
  return texts;
}
