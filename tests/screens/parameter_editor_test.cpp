// The parameter editor driven by key bytes: what it stores, what the text screen shows
// while it waits, and the ways a bad number ends the program.
#include "screens/parameter_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/network_state.h"
#include "platform/picture/graphics.h"
#include "platform/picture/text_screen.h"
#include "platform/system/console.h"
#include "platform/system/parameter_settings.h"
#include "screen_test_support.h"

using namespace std::string_literals;

namespace {

// Parses with parseRealText so that an expected value is rounded from text, not converted from a
// double constant. A text that fails to parse is recorded as a failure, but the test goes on.
Real realFromText(const char* text) {
  Real value{};
  EXPECT_TRUE(parseRealText(text, value)) << text;
  return value;
}

// Widening to long double gives the checks one type to compare and print, whatever type Real is in
// the build.
long double asLong(Real value) { return static_cast<long double>(value); }

// The nine parameters, compared field by field (reals by their value).
struct Parameters {
  // current() fills these by position, so the order here and the order of its list must change
  // together.
  std::int16_t patternCount, neighbourX, neighbourY, net1Cycles, net2Epochs;
  long double learningRate, inhibition, normalization, maxRandom;

  static Parameters current() {
    return {state.patternCount,       state.neighbourX,
            state.neighbourY,         state.net1Cycles,
            state.net2Epochs,         asLong(state.learningRate),
            asLong(state.inhibition), asLong(state.normalization),
            asLong(state.maxRandom)};
  }
  // Compares member by member, so one check notices a change in any parameter, and padding bytes
  // play no part.
  bool operator==(const Parameters&) const = default;
};

// Columns count from 1 and both ends are included. The row comes first here, while cell() takes
// the column first.
std::string rowText(const TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += screen.cell(column, row).character;
  return text;
}

class ParameterEditorTest : public ::testing::Test {
 protected:
  // The parameters live in the global state, so each test starts by resetting what an earlier one
  // may have changed. Graphics must be open because the editor goes back to graphics mode; if
  // opening fails, the ASSERT keeps the test body from running.
  void SetUp() override {
    setDefaults();
    clearGrids();
    clearWeights();
    clearUnits();
    ASSERT_TRUE(openTestGraphics());
  }
  void TearDown() override { closegraph(); }

  // Runs the editor on the keys; every key of the script must be used up.
  const ScriptedKeys& edit(const std::string& keys) {
    // Kept so that lastTextScreen() can look up the script after the editor has returned; a
    // further edit() replaces it.
    keys_ = &installKeys(keys);
    editParameters();
    EXPECT_EQ(keys_->keysLeft(), 0U) << "keys left over";
    return *keys_;
  }
  // The text screen when the editor took its last key.
  const TextScreen& lastTextScreen() const { return keys_->atKey(keys_->keysAsked() - 1).text; }

  // Null until edit() has run, so lastTextScreen() may only be called after it.
  const ScriptedKeys* keys_ = nullptr;
};

TEST_F(ParameterEditorTest, ListShowsLabelsAndDefaultValuesInTheirColumnsAndColours) {
  // A single Return leaves at the first prompt, so the picture taken at that key shows the
  // complete list before any edit.
  ASSERT_EQ(edit("\r").keysAsked(), 1);
  const TextScreen& screen = lastTextScreen();

  // 24 blanks and the 26 characters of the title fill columns 1 to 50, which puts the first letter
  // in column 25.
  EXPECT_EQ(rowText(screen, 1, 1, 50), std::string(24, ' ') + "List of Default Parameters");
  EXPECT_EQ(screen.cell(25, 1).colour, 12);
  EXPECT_EQ(rowText(screen, 2, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rowText(screen, 3, 1, 80), std::string(80, ' '));

  // Labels are 35 characters wide, in columns 16 to 50, so every value starts in column 51.
  // Parameter n stands in row n + 3.
  struct Line {
    int row;
    const char* label;
    const char* value;
  };
  const Line lines[] = {
      {4, "1.....Number of Input patterns   : ", "2"},
      {5, "2.....Neighboor distance (X dir.): ", "1"},
      {6, "3.....Neighboor distance (Y dir.): ", "6"},
      {7, "4.....Learning speed             : ", "0.100"},
      {8, "5.....Number of Cycles (Net1)    : ", "150"},
      {9, "6.....Number of ephocs (Net2)    : ", "1"},
      {10, "7.....Inhibition value           : ", "0.900"},
      {11, "8.....Normalization value        : ", "1.000"},
      {12, "9.....Max. random value          : ", "0.900"},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.label);
    const std::string value = line.value;
    EXPECT_EQ(rowText(screen, line.row, 1, 15), std::string(15, ' '));
    EXPECT_EQ(rowText(screen, line.row, 16, 50), line.label);
    EXPECT_EQ(rowText(screen, line.row, 51, 50 + static_cast<int>(value.size())), value);
    // The cell after the value must be blank, or a longer number such as 1500 would pass for 150.
    EXPECT_EQ(screen.cell(51 + static_cast<int>(value.size()), line.row).character, ' ');
    EXPECT_EQ(screen.cell(16, line.row).colour, 12);
    EXPECT_EQ(screen.cell(51, line.row).colour, 12);
  }

  // 11 blanks, then 44 underscores in columns 12 to 55, then a blank in column 56 that shows the
  // rule ends there.
  EXPECT_EQ(rowText(screen, 13, 1, 56), std::string(11, ' ') + std::string(44, '_') + " ");
  EXPECT_EQ(screen.cell(12, 13).colour, 14);
  EXPECT_EQ(screen.cell(55, 13).colour, 14);

  EXPECT_EQ(rowText(screen, 19, 18, 36), "write the number-> ");
  EXPECT_EQ(screen.cell(18, 19).colour, 14);
  // The prompt is 19 characters long from column 18, so the cursor stands on its final blank,
  // where the typed digit is echoed.
  EXPECT_EQ(screen.column(), 36);
  EXPECT_EQ(screen.row(), 19);
}

TEST_F(ParameterEditorTest, ReturnAloneLeavesEveryParameterAsItWas) {
  const Parameters before = Parameters::current();
  edit("\r");
  EXPECT_EQ(Parameters::current(), before);
}

TEST_F(ParameterEditorTest, OtherKeysAtThePromptAreIgnoredAndThePromptWrittenAgain) {
  const Parameters before = Parameters::current();
  // Digit 0, letters, Escape, then Up, Down, Left and Right (each 0 and its scan code).
  const ScriptedKeys& keys = edit("0aZ\x1b\0H\0P\0K\0M\r"s);
  EXPECT_EQ(Parameters::current(), before);
  // Four single keys, four arrows of two bytes each and Return make 13. The s suffix of the
  // literal keeps the zero bytes; a plain C string would end at the first one.
  ASSERT_EQ(keys.keysAsked(), 13);
  for (int n = 0; n < keys.keysAsked(); ++n) {
    const TextScreen& screen = keys.atKey(n).text;
    SCOPED_TRACE(n);
    EXPECT_EQ(rowText(screen, 19, 18, 36), "write the number-> ");
    EXPECT_EQ(screen.column(), 36);
    EXPECT_EQ(screen.row(), 19);
  }
}

TEST_F(ParameterEditorTest, TypedValuesAreStoredByTheRulesOfTheirKind) {
  struct Case {
    const char* what;
    // The first digit picks the parameter, the text up to Return is its value, and a Return at the
    // prompt leaves. "17\r\r" picks parameter 1, stores 7 and leaves.
    std::string keys;
    // A plain function pointer is enough, as the lambdas capture nothing and read the global
    // state.
    void (*expect)();
  };
  // Integers wrap to 16 bits: 70000 - 65536 = 4464, and 40000 - 65536 = -25536.
  const Case cases[] = {
      {"an integer", "17\r\r", [] { EXPECT_EQ(state.patternCount, 7); }},
      {"a second number on the line is dropped", "15 7\r\r",
       [] { EXPECT_EQ(state.patternCount, 5); }},
      {"an empty line waits for the next", "6\r\r3\r\r", [] { EXPECT_EQ(state.net2Epochs, 3); }},
      {"blanks before the number", "2   4\r\r", [] { EXPECT_EQ(state.neighbourX, 4); }},
      {"the low 16 bits of a larger number", "570000\r\r",
       [] { EXPECT_EQ(state.net1Cycles, 4464); }},
      {"the low 16 bits read as signed", "540000\r\r", [] { EXPECT_EQ(state.net1Cycles, -25536); }},
      {"negative and zero values are stored as typed", "2-3\r3 0\r\r",
       [] {
         EXPECT_EQ(state.neighbourX, -3);
         EXPECT_EQ(state.neighbourY, 0);
       }},
      {"a hexadecimal integer", "3$1F\r\r", [] { EXPECT_EQ(state.neighbourY, 31); }},
      {"a real", "40.25\r\r", [] { EXPECT_EQ(asLong(state.learningRate), asLong(Real(0.25))); }},
      {"a real with an exponent", "72.5E1\r\r",
       [] { EXPECT_EQ(asLong(state.inhibition), asLong(Real(25))); }},
      {"a real stored as the build's nearest value", "90.05\r\r",
       [] { EXPECT_EQ(asLong(state.maxRandom), asLong(realFromText("0.05"))); }},
      {"a negative real", "8-1.5\r\r",
       [] { EXPECT_EQ(asLong(state.normalization), asLong(Real(-1.5))); }},
      {"several parameters in one visit", "13\r72.5\r6 9\r\r",
       [] {
         // The prompt returns after each value, so the keys read as 1 with 3, 7 with 2.5, and 6
         // with " 9".
         EXPECT_EQ(state.patternCount, 3);
         EXPECT_EQ(asLong(state.inhibition), asLong(Real(2.5)));
         EXPECT_EQ(state.net2Epochs, 9);
       }},
      {"the same parameter twice keeps the last", "14\r18\r\r",
       [] { EXPECT_EQ(state.patternCount, 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, a value stored by one case could satisfy or spoil the next.
    setDefaults();
    edit(c.keys);
    c.expect();
  }
}

TEST_F(ParameterEditorTest, EditLeavesOtherParametersAlone) {
  // Starts from the values in force and changes only the edited field, so a stray write to any
  // other parameter fails the comparison.
  Parameters expected = Parameters::current();
  edit("520\r\r");
  expected.net1Cycles = 20;
  EXPECT_EQ(Parameters::current(), expected);
}

TEST_F(ParameterEditorTest, NewValueIsTypedOverTheOldOneWhoseTailStaysVisible) {
  const ScriptedKeys& keys = edit("57\r\r");
  EXPECT_EQ(state.net1Cycles, 7);
  // The four keys are 5 at the prompt, 7 as the value, the Return that ends the value, and the
  // Return that leaves; atKey(1) and atKey(3) below count from 0.
  ASSERT_EQ(keys.keysAsked(), 4);

  // While the value is typed, the digit is echoed after the prompt.
  const TextScreen& typing = keys.atKey(1).text;
  EXPECT_EQ(rowText(typing, 19, 18, 36), "write the number->5");
  EXPECT_EQ(typing.cell(36, 19).colour, 14);
  // The cursor now waits at the start of the old value of parameter 5, in column 51 of row 8.
  EXPECT_EQ(typing.column(), 51);
  EXPECT_EQ(typing.row(), 8);

  // Back at the prompt: the echo is wiped, the new digit stands over the old value.
  const TextScreen& screen = keys.atKey(3).text;
  EXPECT_EQ(rowText(screen, 19, 18, 36), "write the number-> ");
  // The 7 covers only the first digit of 150, so the screen reads 750 although 7 is stored.
  EXPECT_EQ(rowText(screen, 8, 16, 54), "5.....Number of Cycles (Net1)    : 750 ");
  EXPECT_EQ(screen.cell(51, 8).colour, 14);  // typed in the prompt's colour
  EXPECT_EQ(screen.cell(52, 8).colour, 12);  // what is left of the old value
  EXPECT_EQ(screen.cell(53, 8).colour, 12);
  // The list is not drawn again after an edit.
  EXPECT_EQ(rowText(screen, 8, 51, 53), "750");
}

TEST_F(ParameterEditorTest, ReturnGoesBackToAFreshGraphicsModeAndClearsTheTextScreen) {
  const int mode = getgraphmode();
  setcolor(14);
  // Drawn before the viewport moves, so that it covers pixel (5, 5), which is checked for black
  // afterwards.
  bar(0, 0, 20, 20);
  setviewport(100, 100, 200, 200, 1);
  edit("\r");
  EXPECT_TRUE(inGraphicsMode());
  EXPECT_EQ(getgraphmode(), mode);
  const Surface& surface = screenSurface();
  EXPECT_EQ(surface.pixel(5, 5), 0);
  EXPECT_EQ(surface.settings().viewport.left, 0);
  EXPECT_EQ(surface.settings().viewport.top, 0);
  EXPECT_EQ(surface.settings().viewport.right, 639);
  EXPECT_EQ(surface.settings().viewport.bottom, 479);
  // This reads the live text screen, not a picture taken at a key: row 4 held the first parameter
  // and row 19 the prompt.
  EXPECT_EQ(rowText(textScreen(), 4, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rowText(textScreen(), 19, 1, 80), std::string(80, ' '));
  // The Return that ended the editor is still in lastKey for whoever called it.
  EXPECT_EQ(state.lastKey, kKeyReturn);
}

TEST_F(ParameterEditorTest, TheEditorStartsOnAnEmptyTextScreen) {
  // Row 22 lies outside the list and the prompt, so only clearing the screen can remove this text.
  gotoXY(70, 22);
  writeText("left over");
  edit("\r");
  const TextScreen& screen = lastTextScreen();
  EXPECT_EQ(rowText(screen, 22, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rowText(screen, 1, 1, 24), std::string(24, ' '));
}

TEST_F(ParameterEditorTest, EscapeAtThePromptDoesNotEndTheProgram) {
  // edit() also checks that all three keys were taken, so neither Escape left the editor early.
  edit("\x1b\x1b\r");
  EXPECT_TRUE(inGraphicsMode());
}

using ParameterEditorDeathTest = ParameterEditorTest;

// Each case runs in a child process, so its keys and its exit do not touch this one. The pattern
// is matched against standard error, which is why the child redirects its output there.
TEST_F(ParameterEditorDeathTest, TextThatIsNoNumberEndsWithRuntimeError106) {
  struct Case {
    const char* what;
    const char* keys;
  };
  // The first character again picks the parameter: "512x" gives 12x to parameter 5, and "71e99"
  // gives 1e99 to parameter 7. A dollar sign starts a hexadecimal integer but is refused in a
  // real. No closing Return is needed, as the program ends first.
  const Case cases[] = {
      {"letters for an integer", "1abc\r"},
      {"a letter after digits of an integer", "512x\r"},
      {"letters for a real", "4x\r"},
      {"a dollar sign in a real", "9$1\r"},
      {"a real beyond the range of the build", "71e99\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          sendStandardOutputToError();
          installKeys(c.keys);
          editParameters();
        },
        ::testing::ExitedWithCode(106), "Runtime error 106 at ");
  }
}

TEST(SetParameterFromText, StoresEachParameterByTheEditorsRules) {
  struct Case {
    const char* name;
    const char* value;
    void (*expect)();
  };
  // Hexadecimal integers may use all 16 bits, so $FFFF is stored as -1, while decimal ones must
  // lie between -32768 and 32767.
  const Case cases[] = {
      {"patternCount", "7", [] { EXPECT_EQ(state.patternCount, 7); }},
      {"neighbourX", "-2", [] { EXPECT_EQ(state.neighbourX, -2); }},
      {"neighbourY", "$FF", [] { EXPECT_EQ(state.neighbourY, 255); }},
      {"net1Cycles", "32767", [] { EXPECT_EQ(state.net1Cycles, 32767); }},
      {"neighbourX", "$FFFF", [] { EXPECT_EQ(state.neighbourX, -1); }},
      {"neighbourX", "-32768", [] { EXPECT_EQ(state.neighbourX, -32768); }},
      {"net2Epochs", "0", [] { EXPECT_EQ(state.net2Epochs, 0); }},
      {"learningRate", "0.25", [] { EXPECT_EQ(asLong(state.learningRate), asLong(Real(0.25))); }},
      {"inhibition", "1E1", [] { EXPECT_EQ(asLong(state.inhibition), asLong(Real(10))); }},
      {"normalization", "-0.5", [] { EXPECT_EQ(asLong(state.normalization), asLong(Real(-0.5))); }},
      {"maxRandom", "0.05",
       [] { EXPECT_EQ(asLong(state.maxRandom), asLong(realFromText("0.05"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setDefaults();
    std::string error;
    EXPECT_TRUE(setParameterFromText(c.name, c.value, error)) << error;
    c.expect();
  }
}

TEST(SetParameterFromText, RefusesUnknownNamesAndBadValuesAndKeepsTheOldValue) {
  struct Case {
    const char* name;
    const char* value;
    // A piece the error text must contain: the unknown name, the refused value, or the parameter's
    // name, as for an empty value.
    const char* inReason;
  };
  // Names must match in case, and gridRows is refused although the state has such a field. Out of
  // range integers are refused here, where the editor would wrap them.
  const Case cases[] = {
      {"cycles", "5", "cycles"},
      {"PatternCount", "5", "PatternCount"},
      {"gridRows", "5", "gridRows"},
      {"patternCount", "abc", "abc"},
      {"patternCount", "", "patternCount"},
      {"patternCount", "5 7", "5 7"},
      {"net1Cycles", "1.5", "1.5"},
      {"patternCount", "40000", "from -32768 to 32767, not 40000"},
      {"net1Cycles", "-32769", "-32769"},
      {"net1Cycles", "$10000", "$10000"},
      {"learningRate", "$1", "$1"},
      {"inhibition", "1e99", "1e99"},
      {"maxRandom", "x", "maxRandom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    setDefaults();
    // Set to a known value other than 5, so that the gridRows case would show if it wrote to the
    // field.
    state.gridRows = 8;
    std::string error;
    EXPECT_FALSE(setParameterFromText(c.name, c.value, error));
    EXPECT_NE(error.find(c.inReason), std::string::npos) << error;
    // The parameters that the refused cases aim at must still hold their defaults.
    EXPECT_EQ(state.patternCount, 2);
    EXPECT_EQ(state.net1Cycles, 150);
    EXPECT_EQ(state.gridRows, 8);
    EXPECT_EQ(asLong(state.learningRate), asLong(Real(0.1)));
    EXPECT_EQ(asLong(state.inhibition), asLong(Real(0.9)));
    EXPECT_EQ(asLong(state.maxRandom), asLong(Real(0.9)));
  }
}

}  // namespace

namespace {

// What --set and Make set is told as the texts it was set from, in the list's order;
// those texts set on fresh defaults give the same parameters to the bit.
TEST_F(ParameterEditorTest, TheSettingsInForceAreToldByTheirTextsAndSetThemAgain) {
  // Earlier tests may have left texts behind, so the record is emptied first.
  forgetParameterSettings();
  EXPECT_EQ(parameterSettings(), "");
  std::string error;
  // Set first but told last below, which shows that the order is that of the list and not of
  // setting.
  ASSERT_TRUE(setParameterFromText("maxRandom", "0.5", error)) << error;
  ASSERT_TRUE(setParameterFromText("net1Cycles", "$10", error)) << error;
  edit("40.0123456789\r570000\r\r");
  // The editor's 70000 replaces the earlier $10 and is told as the stored 4464, a text that
  // setParameterFromText accepts; 70000 itself would be out of its range.
  EXPECT_EQ(parameterSettings(), "learningRate=0.0123456789 net1Cycles=4464 maxRandom=0.5");
  const Parameters edited = Parameters::current();
  setDefaults();
  // Read after setDefaults(), so the texts must outlast it; were they empty, the loop would set
  // nothing and the last check would fail.
  std::string settings = parameterSettings();
  for (std::size_t start = 0; start < settings.size();) {
    // For the last word find() returns npos, and min turns that into the end of the text; start
    // then passes the size and the loop stops.
    const std::size_t end = std::min(settings.find(' ', start), settings.size());
    const std::string word = settings.substr(start, end - start);
    const std::size_t equals = word.find('=');
    ASSERT_TRUE(setParameterFromText(word.substr(0, equals), word.substr(equals + 1), error)) << error;
    start = end + 1;
  }
  // Exact equality without a tolerance: a real told with too few digits would fail here.
  EXPECT_TRUE(Parameters::current() == edited);
}

}  // namespace
