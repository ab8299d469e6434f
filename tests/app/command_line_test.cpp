// The command line: our options out, the program's arguments through unchanged.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A command line parsed: its words kept alive for the arguments that point into them.
struct Parsed {
  // The strings move into the member first, and the pointers are taken from the member, so the
  // addresses in line.arguments stay good as long as this object lives. Build a Parsed in place,
  // as the tests do: a copy would carry pointers into the words of the object it was copied from.
  explicit Parsed(std::vector<std::string> given) : words(std::move(given)) {
    std::vector<char*> argv;
    // The loop variable has to be a reference. data() of a copy would point into a string that is
    // gone by the next turn.
    for (std::string& word : words) argv.push_back(word.data());
    // A mark put in beforehand, so that a test can see that an accepted command line clears the
    // message instead of merely leaving it untouched.
    error = "left over";
    // No null pointer closes argv here, unlike the one main gets, so the count alone tells the
    // parser where the words end.
    accepted = parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
  }
  // Owns the characters that line.arguments points to; it must not be changed after the parse.
  std::vector<std::string> words;
  CommandLine line;
  std::string error;
  bool accepted = false;
};

// The parsed fields in one line, so that a table can say what each command line gives.
std::string summary(const CommandLine& line) {
  // Fields still at their zero, false or empty value add nothing, and the order is that of the
  // code below, not of the command line. Each option part ends with a space and each argument
  // starts with one, so a lone program name gives "| zorvane".
  std::string text;
  if (line.help) text += "help ";
  if (line.version) text += "version ";
  if (line.headless) text += "headless ";
  if (line.batch) text += "batch ";
  if (!line.screenshotDirectory.empty()) text += "shots=" + line.screenshotDirectory + " ";
  if (line.window.scale != 0) text += "scale=" + std::to_string(line.window.scale) + " ";
  // Zero is also a delay that can be typed, so "--delay=1000 --delay 0" leaves no trace here. The
  // delayGiven field, checked in the workspace test, tells the two apart.
  if (line.window.delay != 0) text += "delay=" + std::to_string(line.window.delay) + " ";
  if (line.window.fullscreen) text += "fullscreen ";
  if (line.window.mute) text += "mute ";
  if (!line.recordFile.empty()) text += "record=" + line.recordFile + " ";
  if (!line.gifFile.empty()) text += "gif=" + line.gifFile + " ";
  if (line.gifEvery != 0) text += "gif-every=" + std::to_string(line.gifEvery) + " ";
  // Settings keep the order in which they were typed, and an empty value still shows: "--set x="
  // becomes "set:x=".
  for (const auto& [name, value] : line.settings) text += "set:" + name + "=" + value + " ";
  text += "|";
  // Starts at the program's own name, which the parser keeps as argument 0.
  for (const char* argument : line.arguments) text += std::string(" ") + argument;
  return text;
}

// One row of the table below: the words as typed, program name first, and the exact text summary
// must give for them.
struct GoodCase {
  std::vector<std::string> words;
  const char* expected;
};

TEST(CommandLineTest, OptionsAreTakenOutWhereverTheyStand) {
  // The rows also fix the finer rules. The last of a repeated option wins, so "--scale 1
  // --scale=2" gives 2. A value after "=" is taken as it is, so "--record=--gif" names a file
  // called "--gif". The first "--" is dropped and ends the options, so a second one passes through
  // as an argument, as does a lone "-".
  const GoodCase cases[] = {
      {{"zorvane"}, "| zorvane"},
      {{"zorvane", "/H"}, "| zorvane /H"},
      {{"zorvane", "--headless", "/h", "x"}, "headless | zorvane /h x"},
      {{"zorvane", "/Hxyz", "--batch"}, "headless batch | zorvane /Hxyz"},
      {{"zorvane", "--screenshots", "shots", "--scale", "3"}, "shots=shots scale=3 | zorvane"},
      {{"zorvane", "--screenshots=a/b", "--scale=16"}, "shots=a/b scale=16 | zorvane"},
      {{"zorvane", "--scale", "1", "--scale=2"}, "scale=2 | zorvane"},
      {{"zorvane", "--delay", "20"}, "delay=20 | zorvane"},
      {{"zorvane", "--delay=1000", "--delay", "0"}, "| zorvane"},
      {{"zorvane", "--set", "patternCount=5", "/H", "--set=learningRate=0.2", "--set", "x="},
       "set:patternCount=5 set:learningRate=0.2 set:x= | zorvane /H"},
      {{"zorvane", "--fullscreen", "--mute", "--help", "--version"},
       "help version fullscreen mute | zorvane"},
      {{"zorvane", "--", "--help", "/H"}, "| zorvane --help /H"},
      {{"zorvane", "--mute", "--", "--", "-x"}, "mute | zorvane -- -x"},
      {{"zorvane", "-", "/H", "xH", "/X"}, "| zorvane - /H xH /X"},
      {{"zorvane", "-h"}, "help | zorvane"},
      {{"zorvane", "--record", "keys", "/H", "--gif=run.gif", "--gif-every", "32767", "--batch"},
       "headless batch record=keys gif=run.gif gif-every=32767 | zorvane /H"},
      {{"zorvane", "--gif-every=1", "--record=--gif", "--gif=g", "--headless"},
       "headless record=--gif gif=g gif-every=1 | zorvane"},
  };
  for (const GoodCase& c : cases) {
    const Parsed parsed(c.words);
    // ASSERT leaves the whole test at the first refused row, since comparing the fields of a
    // refused line would only add noise; the message says why it was refused.
    ASSERT_TRUE(parsed.accepted) << c.expected << ": " << parsed.error;
    EXPECT_EQ(summary(parsed.line), c.expected);
    // The constructor put "left over" here, so an empty string proves that the parser cleared it.
    EXPECT_EQ(parsed.error, "");
  }
}

// Shared by the plain options and the learning options; both tables go through expectRefused.
struct BadCase {
  std::vector<std::string> words;
  const char* named;  // the option the message must name
};

// Refused, with one line that names the option.
void expectRefused(const BadCase& c) {
    // The checks below sit on the same lines for each row, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(c.named);
    const Parsed parsed(c.words);
    EXPECT_FALSE(parsed.accepted);
    // A substring search, so a row that expects "--sweep" is also met by a message that names
    // "--sweep-plan". Where the exact wording matters, use the table of whole messages further
    // down.
    EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    // Not even a closing newline is allowed in the message.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
}

TEST(CommandLineTest, BadOptionsAreRefusedWithOneLine) {
  // Numbers are tried just outside their ranges: 0 and 17 for a scale of 1 to 16, 1001 and -1 for
  // a delay of 0 to 1000, 0 and 32768 for a step of 1 to 32767. Trailing letters as in "3x" are
  // refused rather than cut off, and "--Headless" shows that case counts.
  const BadCase cases[] = {
      {{"zorvane", "--frobnicate"}, "--frobnicate"},
      {{"zorvane", "/H", "--Headless"}, "--Headless"},
      {{"zorvane", "--headless=yes"}, "--headless"},
      {{"zorvane", "--scale"}, "--scale"},
      {{"zorvane", "--scale", "0"}, "--scale"},
      {{"zorvane", "--scale", "17"}, "--scale"},
      {{"zorvane", "--scale=3x"}, "--scale"},
      {{"zorvane", "--scale="}, "--scale"},
      {{"zorvane", "--scale", "-2"}, "--scale"},
      {{"zorvane", "--delay"}, "--delay"},
      {{"zorvane", "--delay", "1001"}, "--delay"},
      {{"zorvane", "--delay=-1"}, "--delay"},
      {{"zorvane", "--delay", "5ms"}, "--delay"},
      {{"zorvane", "--screenshots"}, "--screenshots"},
      {{"zorvane", "--screenshots="}, "--screenshots"},
      {{"zorvane", "--record"}, "--record"},
      {{"zorvane", "--record="}, "--record"},
      {{"zorvane", "--gif"}, "--gif"},
      {{"zorvane", "--gif-every", "0"}, "--gif-every"},
      {{"zorvane", "--gif-every", "32768"}, "--gif-every"},
      {{"zorvane", "--gif-every=4x"}, "--gif-every"},
      {{"zorvane", "--set"}, "--set"},
      {{"zorvane", "--set", "novalue"}, "--set"},
      {{"zorvane", "--set", "=5"}, "--set"},
  };
  for (const BadCase& c : cases) expectRefused(c);
}

// The learning options in one line, for their own table.
std::string learning(const CommandLine& line) {
  // Works like summary but covers just this group, so a row may hold other options, such as
  // --batch or --screenshots, that leave no mark in the result.
  const LearningOptions& l = line.learning;
  std::string text;
  if (l.summary) text += "summary ";
  if (!l.reportFile.empty()) text += "report=" + l.reportFile + " ";
  // The three parts are joined with "|" where the command line has ":", so a range split in the
  // wrong place shows up. They are compared as text: "-1:3:2" must come back as "-1|3|2".
  for (const SweepRange& r : l.sweeps) text += "sweep:" + r.name + "=" + r.from + "|" + r.to + "|" + r.step + " ";
  if (l.jobs != 0) text += "jobs=" + std::to_string(l.jobs) + " ";
  if (!l.sweepPlan.empty()) text += "plan=" + l.sweepPlan + " ";
  if (!l.gatherFolder.empty()) text += "gather=" + l.gatherFolder + " ";
  if (!l.sweepPicture.empty()) text += "png=" + l.sweepPicture + " ";
  if (!l.replayFile.empty()) text += "replay=" + l.replayFile + " ";
  return text;
}

TEST(CommandLineTest, LearningOptionsAndTheirCombinations) {
  // The expected texts end in a space because learning puts one after each part. Two --sweep
  // options are both kept, in the order typed, unlike a repeated --scale.
  const std::pair<std::vector<std::string>, const char*> good[] = {
      {{"zorvane", "--summary"}, "summary "},
      {{"zorvane", "--batch", "--summary", "--report", "run.html"}, "summary report=run.html "},
      {{"zorvane", "--sweep", "learningRate=0.1:0.5:0.1", "--sweep=neighbourY=-1:3:2", "--jobs=3",
        "--sweep-png", "h.png"},
       "sweep:learningRate=0.1|0.5|0.1 sweep:neighbourY=-1|3|2 jobs=3 png=h.png "},
      {{"zorvane", "--sweep", "a=1:2:1", "--sweep-plan", "-", "--set", "x=1"}, "sweep:a=1|2|1 plan=- "},
      {{"zorvane", "--sweep", "a=1:2:1", "--sweep-plan=plan"}, "sweep:a=1|2|1 plan=plan "},
      {{"zorvane", "--gather", "plan", "--sweep-png", "h.png"}, "gather=plan png=h.png "},
      {{"zorvane", "--replay", "keys", "--screenshots", "shots"}, "replay=keys "},
  };
  for (const auto& [words, expected] : good) {
    const Parsed parsed(words);
    ASSERT_TRUE(parsed.accepted) << expected << parsed.error;
    EXPECT_EQ(learning(parsed.line), expected);
  }
  // Mostly pairs that exclude or require each other; the second column is the option the message
  // has to name, which need not be the last one typed. --sweep-png is accepted above with two
  // sweeps and refused here with one, and --sweep-plan is refused without a --sweep.
  const BadCase bad[] = {
      {{"zorvane", "--summary=yes"}, "--summary"},
      {{"zorvane", "--report"}, "--report"},
      {{"zorvane", "--sweep", "a=1:2"}, "--sweep"},
      {{"zorvane", "--sweep", "=1:2:3"}, "--sweep"},
      {{"zorvane", "--sweep", "a=1::3"}, "--sweep"},
      {{"zorvane", "--sweep", "a=1:2:1", "--jobs", "0"}, "--jobs"},
      {{"zorvane", "--sweep-plan", "-"}, "--sweep"},
      {{"zorvane", "--sweep", "a=1:2:1", "--sweep-plan"}, "--sweep-plan"},
      {{"zorvane", "--gather"}, "--gather"},
      {{"zorvane", "--gather", "plan", "--sweep", "a=1:2:1"}, "--sweep"},
      {{"zorvane", "--gather", "plan", "--set", "a=1"}, "--gather"},
      {{"zorvane", "--sweep-png", "h.png"}, "--sweep-png"},
      {{"zorvane", "--sweep", "a=1:2:1", "--sweep", "b=1:2:1", "--sweep-plan", "p", "--sweep-png", "h.png"},
       "--sweep-plan"},
      {{"zorvane", "--sweep", "a=1:2:1", "--sweep-plan", "p", "--jobs", "2"}, "--sweep-plan"},
      {{"zorvane", "--sweep", "a=1:2:1", "--sweep-png", "h.png"}, "--sweep-png"},
      {{"zorvane", "--sweep", "a=1:2:1", "--summary"}, "--summary"},
      {{"zorvane", "--replay", "keys", "--batch"}, "--replay"},
      {{"zorvane", "--replay", "keys", "--record", "more"}, "--replay"},
      {{"zorvane", "--check", "--summary"}, "--summary"},
  };
  for (const BadCase& c : bad) expectRefused(c);
}

// The pattern tools' options: the tool, its settings and its operands, or the refusal.
TEST(CommandLineTest, PatternToolOptions) {
  // One expected text serves both outcomes, so accepted and refused lines can stand side by side
  // in the table. A threshold of -1 is what both "auto" and no --threshold give.
  struct Case {
    std::vector<std::string> words;
    const char* expected;  // "tool threshold trim output | operands", or "refused: TEXT"
  } cases[] = {
      {{"zorvane", "--import", "a.png"}, "import -1 trim  | a.png"},
      {{"zorvane", "--import", "a.png", "-o", "x.dat", "--threshold", "200", "--no-trim"},
       "import 200 no-trim x.dat | a.png"},
      {{"zorvane", "--threshold=auto", "--import", "--output=x.dat", "--no-trim", "--trim"},
       "import -1 trim x.dat |"},
      {{"zorvane", "--noisy", "a.dat", "--flip", "0", "--seed", "1", "-o", "b.dat"},
       "noisy -1 trim b.dat |"},
      {{"zorvane", "--fix-line-ends", "a.dat", "b.dat"}, "fix -1 trim  | a.dat b.dat"},
      {{"zorvane", "--check", "a.dat", "-o"}, "refused: '--output' needs a file name"},
      {{"zorvane", "--check", "-o", "x.dat"},
       "refused: --output applies only to --import and --noisy"},
      {{"zorvane", "--export", "a.dat", "--output", "x.png", "b.png"},
       "refused: --output applies only to --import and --noisy"},
      {{"zorvane", "--import", "--threshold", "bold"}, "refused: needs 'auto' or a whole number"},
      {{"zorvane", "--import", "--trim=no"}, "refused: '--trim' takes no value"},
      {{"zorvane", "--fix-line-ends", "--check"}, "refused: only one of"},
      {{"zorvane", "--", "-o", "x"}, "none -1 trim  | -o x"},
  };
  for (const Case& c : cases) {
    const Parsed parsed(c.words);
    std::string got;
    if (!parsed.accepted) {
      got = "refused: " + parsed.error;
    } else {
      const PatternToolOptions& tool = parsed.line.tool;
      // Indexed by the numeric value of the tool, so the order must match the enumerators of
      // PatternTool. A new enumerator needs its name here too, or the lookup below goes wrong or
      // runs past the end.
      const char* const names[] = {"none", "check", "edit", "import", "export", "noisy", "fix"};
      // The trim words carry their own spaces, so an empty output name leaves two spaces before
      // the bar, as in "import -1 trim  | a.png".
      got = std::string(names[static_cast<int>(tool.tool)]) + " " + std::to_string(tool.threshold) +
            (tool.trim ? " trim " : " no-trim ") + tool.output + " |";
      const std::vector<char*>& arguments = parsed.line.arguments;
      // Starts at 1 to leave out the program name. The file given to --noisy is that option's
      // value and not an operand, so its row ends at the bar.
      for (std::size_t i = 1; i < arguments.size(); ++i) got += std::string(" ") + arguments[i];
    }
    const std::string expected = c.expected;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (expected.rfind("refused: ", 0) == 0) {
      // The prefix "refused: " is 9 characters long; what follows it is a fragment to be found
      // somewhere in the real message.
      EXPECT_NE(got.find(expected.substr(9)), std::string::npos) << got;
      // Without this, an accepted line whose text happened to contain the fragment would pass.
      EXPECT_EQ(got.rfind("refused: ", 0), 0u) << got;
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

// Compares addresses and not text: EXPECT_EQ on two char pointers checks that they are the same
// pointer, so an equal copy of the word would fail.
TEST(CommandLineTest, ArgumentsAreTheOriginalWords) {
  std::vector<std::string> words = {"zorvane", "--batch", "/H"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parseCommandLine(3, argv.data(), line, error));
  // Must hold before the two elements are read.
  ASSERT_EQ(line.arguments.size(), 2u);
  EXPECT_EQ(line.arguments[0], argv[0]);
  // "--batch" was taken out, so the third word moves up to second place.
  EXPECT_EQ(line.arguments[1], argv[2]);
}

// --help names every option of the table with its value and its short name, and the
// keys, the arguments and the exit codes.
TEST(CommandLineTest, UsageListsEveryOptionOfTheTable) {
  const std::string usage = usageText();
  for (const OptionRule& rule : optionRules()) {
    std::string shown = std::string("  ") + rule.name;
    // An empty short name means the option has none. With one, the expected text takes the form "
    // -h, --help".
    if (*rule.shortName != '\0') shown = std::string("  ") + rule.shortName + ", " + rule.name;
    if (*rule.argument != '\0') shown += std::string(" ") + rule.argument;
    const std::size_t at = usage.find(shown);
    // Has to stop the test, because the position is used as an index next.
    ASSERT_NE(at, std::string::npos) << shown;
    // The character after the match must end the entry, so a name that is just the start of a
    // longer one does not count. Only the first match in the usage text is looked at.
    EXPECT_TRUE(usage[at + shown.size()] == ' ' || usage[at + shown.size()] == '\n') << shown;
    // The string_view makes this a comparison of characters; two plain pointers would be compared
    // by address.
    EXPECT_NE(std::string_view(rule.help), "") << rule.name;
  }
  for (const char* text : {"F5", "F6", "F7", "F8", "F9", "F11", "F12", "\n  --  ", "\n  /H  ",
                           "\n  0    done", "\n  1    a problem with a file or its contents",
                           "\n  2    a usage error", "130, 143, 129"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

// Usage errors, options given where they do nothing and numbers out of range: each is one
// line that says what is wrong and where the option applies or what its range is.
TEST(CommandLineTest, RefusalsSayWhereAnOptionAppliesAndItsRange) {
  // Each message is compared whole. When a value is missing the text has no "not '...'" part, as
  // the bare --delay row shows. 18446744073709551616 is one more than the largest unsigned 64-bit
  // number. 1e-20 lies between 0 and 1 but is refused all the same, while the next test accepts
  // 5e-19, which takes 19 decimals.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--batch", "--threshold", "5"}, "--threshold applies only to --import"},
      {{"--invert"}, "--invert applies only to --import"},
      {{"--check", "--no-trim"}, "--no-trim applies only to --import"},
      {{"--export", "a.dat", "--trim"}, "--trim applies only to --import"},
      {{"--flip", "0.1"}, "--flip applies only to --noisy"},
      {{"--import", "--seed", "3"}, "--seed applies only to --noisy"},
      {{"--batch", "--gif-every", "3"},
       "--gif-every applies only to --gif headless (--headless, --batch or --replay)"},
      {{"--gif", "a.gif", "--gif-every", "3"},
       "--gif-every applies only to --gif headless (--headless, --batch or --replay)"},
      {{"--jobs", "2"}, "--jobs applies only to --sweep"},
      {{"--sweep-png", "h.png"}, "--sweep-png applies only to --sweep or --gather"},
      {{"--headless", "--scale", "2"},
       "--scale applies only to a window (not --headless, --batch or --replay)"},
      {{"--replay", "keys", "--mute"},
       "--mute applies only to a window (not --headless, --batch or --replay)"},
      {{"--check", "--delay", "5"}, "--delay applies only to the Run and --edit-patterns"},
      {{"--summary", "--gif", "a.gif"}, "--gif applies only to the Run and --edit-patterns"},
      {{"--import", "--headless"}, "--headless applies only to the Run and --edit-patterns"},
      {{"--check", "--batch"},
       "--batch applies only to the Run (not with a pattern tool, --replay or --sweep)"},
      {{"--replay", "keys", "--summary"},
       "--replay applies only to the Run (not with --batch, a pattern tool, --summary, "
       "--report or --sweep)"},
      {{"--edit-patterns", "a.dat", "--workspace"},
       "--workspace applies only to the program's start (not with --batch or a pattern tool)"},
      {{"--check", "--sweep", "a=1:2:1"},
       "--sweep applies only to Runs of its own, with --set, --jobs, --sweep-plan, --sweep-png"},
      {{"--noisy", "a.dat", "--flip", "1"}, "option '--noisy' needs --flip P and --seed S"},
      {{"-x"}, "unknown option '-x'"},
      {{"-o=x"}, "unknown option '-o=x'"},
      {{"--scale", "17"}, "option '--scale' needs a whole number from 1 to 16, not '17'"},
      {{"--delay"}, "option '--delay' needs a whole number of milliseconds from 0 to 1000"},
      {{"--headless", "--gif", "a.gif", "--gif-every=0"},
       "option '--gif-every' needs a whole number of steps from 1 to 32767, not '0'"},
      {{"--sweep", "a=1:2:1", "--jobs", "1025"},
       "option '--jobs' needs a whole number of Runs at a time from 1 to 1024, not '1025'"},
      {{"--import", "--threshold", "256"},
       "option '--threshold' needs 'auto' or a whole number from 0 to 255, not '256'"},
      {{"--noisy", "a", "--flip", "1.5"},
       "option '--flip' needs a probability from 0 to 1, not '1.5'"},
      {{"--noisy", "a", "--flip", "2e-1x"},
       "option '--flip' needs a probability from 0 to 1, not '2e-1x'"},
      {{"--noisy", "a", "--flip", "1e-20"},
       "option '--flip' needs a probability from 0 to 1, not '1e-20'"},
      {{"--noisy", "a", "--flip", "1", "--seed", "18446744073709551616"},
       "option '--seed' needs a whole number from 0 to 18446744073709551615, not "
       "'18446744073709551616'"},
      {{"--set", "novalue"}, "option '--set' needs NAME=VALUE, not 'novalue'"},
  };
  for (const auto& [options, message] : cases) {
    // The rows leave out the program name; it is put in front here because the parser expects it
    // as the first word.
    std::vector<std::string> words = {"zorvane"};
    words.insert(words.end(), options.begin(), options.end());
    const Parsed parsed(words);
    EXPECT_FALSE(parsed.accepted) << message;
    EXPECT_EQ(parsed.error, message);
  }
}

// A probability in any decimal form reaches the noisy copy as one whole digit and its
// decimals, the form it reads exactly.
TEST(CommandLineTest, AFlipProbabilityIsWrittenOut) {
  // Leading and trailing zeros go and the exponent is worked in: "00.50" becomes "0.5", "2.5E-1"
  // moves the point one place left to "0.25", and "10e-1" comes out as a plain "1" with no point.
  const std::pair<const char*, const char*> cases[] = {
      {"0.05", "0.05"}, {"1e-3", "0.001"}, {"2.5E-1", "0.25"}, {".5", "0.5"},
      {"00.50", "0.5"}, {"1", "1"},        {"1.000", "1"},     {"10e-1", "1"},
      {"0", "0"},       {"5e-19", "0.0000000000000000005"},
  };
  for (const auto& [typed, written] : cases) {
    // --noisy is refused unless both --flip and --seed are given, so a seed is supplied although
    // its value plays no part here.
    const Parsed parsed({"zorvane", "--noisy", "a.dat", "--seed", "0", "--flip", typed});
    ASSERT_TRUE(parsed.accepted) << typed << parsed.error;
    EXPECT_EQ(parsed.line.tool.flip, written) << typed;
  }
}

// A stray word that names a file is refused with where the patterns come from; after
// "--", or as a tool's own word, it is what it was.
TEST(CommandLineTest, AWordNamingAFileIsRefusedWithAHint) {
  const std::string file = ::testing::TempDir() + "myletters.dat";
  // An empty file will do: the test needs the name to exist, not any patterns in it.
  std::FILE* made = std::fopen(file.c_str(), "w");
  // Stops here if the file could not be made, since fclose must not be given a null pointer.
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  // The flag says whether the line is accepted. The same path is refused as a stray word, with or
  // without --batch, and accepted once "--" or a tool that takes files comes before it.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"zorvane", file}, false},
      {{"zorvane", "--batch", file}, false},
      {{"zorvane", "--", file}, true},
      {{"zorvane", "--check", file}, true},
      {{"zorvane", "--fix-line-ends", file}, true},
      {{"zorvane", ::testing::TempDir()}, true},  // a folder: the program's own word
  };
  for (const auto& [given, accepted] : cases) {
    const Parsed parsed(given);
    EXPECT_EQ(parsed.accepted, accepted) << given.back();
    if (!accepted) {
      EXPECT_EQ(parsed.error, "'" + file +
                                  "' is a file, not an option: the program reads its patterns "
                                  "from anninn1.dat and anntest1.dat in the current folder (see "
                                  "--check, --edit-patterns)");
    }
  }
  // The loop uses EXPECT and not ASSERT, so a failing row does not skip this removal.
  std::remove(file.c_str());
}

// --workspace takes the next word as its folder unless that is an option; it starts the
// program, so a batch or a pattern tool cannot go with it.
TEST(CommandLineTest, WorkspaceTakesAFolderWhenOneFollows) {
  struct Case {
    std::vector<std::string> words;
    bool accepted;
    const char* folder;
    // Whether --delay was typed at all, which its value cannot tell when that value is 0.
    bool delayGiven;
  };
  // "--workspace --delay 0" leaves the folder empty and still reads the delay, because --delay is
  // a known option; "-x" is not one, so it becomes the folder. An empty value after "=" is
  // refused, though the bare option is fine.
  const Case cases[] = {
      {{"zorvane", "--workspace"}, true, "", false},
      {{"zorvane", "--workspace", "mine", "/H"}, true, "mine", false},
      {{"zorvane", "--workspace=a b"}, true, "a b", false},
      {{"zorvane", "--workspace", "--delay", "0"}, true, "", true},
      {{"zorvane", "--workspace", "-x"}, true, "-x", false},
      {{"zorvane", "--workspace="}, false, "", false},
      {{"zorvane", "--workspace", "--batch"}, false, "", false},
      {{"zorvane", "--check", "--workspace"}, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const Parsed parsed(c.words);
    ASSERT_EQ(parsed.accepted, c.accepted) << parsed.error;
    if (!c.accepted) {
      EXPECT_NE(parsed.error.find("--workspace"), std::string::npos) << parsed.error;
      // The fields of a refused line are not checked.
      continue;
    }
    // The flag is needed beside the folder, because a bare --workspace leaves the folder name
    // empty.
    EXPECT_TRUE(parsed.line.workspace);
    EXPECT_EQ(parsed.line.workspaceFolder, c.folder);
    EXPECT_EQ(parsed.line.delayGiven, c.delayGiven);
  }
  // The brackets tell the reader of --help that the folder may be left out.
  EXPECT_NE(std::string(usageText()).find("--workspace [DIR]"), std::string::npos);
}

}  // namespace
