// The command line: our options out, the program's arguments through unchanged.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parsed fields in one line, so that a table can say what each command line gives.
std::string summary(const CommandLine& line) {
  std::string text;
  if (line.help) text += "help ";
  if (line.version) text += "version ";
  if (line.headless) text += "headless ";
  if (line.batch) text += "batch ";
  if (!line.screenshotDirectory.empty()) text += "shots=" + line.screenshotDirectory + " ";
  if (line.window.scale != 0) text += "scale=" + std::to_string(line.window.scale) + " ";
  if (line.window.delay != 0) text += "delay=" + std::to_string(line.window.delay) + " ";
  if (line.window.fullscreen) text += "fullscreen ";
  if (line.window.mute) text += "mute ";
  if (!line.recordFile.empty()) text += "record=" + line.recordFile + " ";
  if (!line.gifFile.empty()) text += "gif=" + line.gifFile + " ";
  if (line.gifEvery != 0) text += "gif-every=" + std::to_string(line.gifEvery) + " ";
  for (const auto& [name, value] : line.settings) text += "set:" + name + "=" + value + " ";
  text += "|";
  for (const char* argument : line.arguments) text += std::string(" ") + argument;
  return text;
}

struct GoodCase {
  std::vector<std::string> words;
  const char* expected;
};

TEST(CommandLineTest, OptionsAreTakenOutWhereverTheyStand) {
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
      {{"zorvane", "-x", "-", "/H"}, "| zorvane -x - /H"},
      {{"zorvane", "--record", "keys", "/H", "--gif=run.gif", "--gif-every", "32767"},
       "record=keys gif=run.gif gif-every=32767 | zorvane /H"},
      {{"zorvane", "--gif-every=1", "--record=--gif"}, "record=--gif gif-every=1 | zorvane"},
  };
  for (const GoodCase& c : cases) {
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine line;
    std::string error = "left over";
    ASSERT_TRUE(parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error))
        << c.expected << ": " << error;
    EXPECT_EQ(summary(line), c.expected);
    EXPECT_EQ(error, "");
  }
}

struct BadCase {
  std::vector<std::string> words;
  const char* named;  // the option the message must name
};

// Refused, with one line that names the option.
void expectRefused(const BadCase& c) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(CommandLineTest, BadOptionsAreRefusedWithOneLine) {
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
      {{"zorvane", "--delay", "01000"}, "--delay"},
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
  const LearningOptions& l = line.learning;
  std::string text;
  if (l.summary) text += "summary ";
  if (!l.reportFile.empty()) text += "report=" + l.reportFile + " ";
  for (const SweepRange& r : l.sweeps) text += "sweep:" + r.name + "=" + r.from + "|" + r.to + "|" + r.step + " ";
  if (l.jobs != 0) text += "jobs=" + std::to_string(l.jobs) + " ";
  if (!l.sweepPlan.empty()) text += "plan=" + l.sweepPlan + " ";
  if (!l.gatherFolder.empty()) text += "gather=" + l.gatherFolder + " ";
  if (!l.sweepPicture.empty()) text += "png=" + l.sweepPicture + " ";
  if (!l.replayFile.empty()) text += "replay=" + l.replayFile + " ";
  return text;
}

TEST(CommandLineTest, LearningOptionsAndTheirCombinations) {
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
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error)) << expected << error;
    EXPECT_EQ(learning(line), expected);
  }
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
      {{"zorvane", "--sweep", "a=1:2:1", "--summary"}, "--sweep"},
      {{"zorvane", "--replay", "keys", "--batch"}, "--replay"},
      {{"zorvane", "--replay", "keys", "--record", "more"}, "--replay"},
      {{"zorvane", "--check", "--summary"}, "--summary"},
  };
  for (const BadCase& c : bad) expectRefused(c);
}

// The pattern tools' options: the tool, its settings and its operands, or the refusal.
TEST(CommandLineTest, PatternToolOptions) {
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
      {{"zorvane", "--check", "-o", "x.dat"}, "refused: '--output' is for --import and --noisy"},
      {{"zorvane", "--export", "a.dat", "--output", "x.png", "b.png"},
       "refused: '--output' is for --import and --noisy"},
      {{"zorvane", "--import", "--threshold", "bold"}, "refused: needs 'auto' or a whole number"},
      {{"zorvane", "--import", "--trim=no"}, "refused: '--trim' takes no value"},
      {{"zorvane", "--fix-line-ends", "--check"}, "refused: only one of"},
      {{"zorvane", "--", "-o", "x"}, "none -1 trim  | -o x"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine line;
    std::string error;
    std::string got;
    if (!parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error)) {
      got = "refused: " + error;
    } else {
      const PatternToolOptions& tool = line.tool;
      const char* const names[] = {"none", "check", "edit", "import", "export", "noisy", "fix"};
      got = std::string(names[static_cast<int>(tool.tool)]) + " " + std::to_string(tool.threshold) +
            (tool.trim ? " trim " : " no-trim ") + tool.output + " |";
      for (std::size_t i = 1; i < line.arguments.size(); ++i) got += std::string(" ") + line.arguments[i];
    }
    const std::string expected = c.expected;
    if (expected.rfind("refused: ", 0) == 0) {
      EXPECT_NE(got.find(expected.substr(9)), std::string::npos) << got;
      EXPECT_EQ(got.rfind("refused: ", 0), 0u) << got;
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(CommandLineTest, ArgumentsAreTheOriginalWords) {
  std::vector<std::string> words = {"zorvane", "--batch", "/H"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parseCommandLine(3, argv.data(), line, error));
  ASSERT_EQ(line.arguments.size(), 2u);
  EXPECT_EQ(line.arguments[0], argv[0]);
  EXPECT_EQ(line.arguments[1], argv[2]);
}

TEST(CommandLineTest, UsageListsEveryOption) {
  const std::string usage = usageText();
  for (const char* option :
       {"--help", "--version", "--headless", "--batch", "--screenshots DIR", "--scale N", "--delay MS",
        "--fullscreen", "--mute", "--set NAME=VALUE", "--record FILE", "--gif FILE",
        "--gif-every N", "--summary", "--report FILE", "--sweep NAME=FROM:TO:STEP", "--jobs N",
        "--sweep-plan DIR", "--gather DIR", "--sweep-png FILE", "--replay FILE", "F5", "F6", "F7", "F8", "F9", "F11", "F12", "--  ", "/H"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// --workspace takes the next word as its folder unless that is an option; it starts the
// program, so a batch or a pattern tool cannot go with it.
TEST(CommandLineTest, WorkspaceTakesAFolderWhenOneFollows) {
  struct Case {
    std::vector<std::string> words;
    bool accepted;
    const char* folder;
    bool delayGiven;
  };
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
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    SCOPED_TRACE(words.back());
    CommandLine line;
    std::string error;
    ASSERT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error), c.accepted)
        << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("--workspace"), std::string::npos) << error;
      continue;
    }
    EXPECT_TRUE(line.workspace);
    EXPECT_EQ(line.workspaceFolder, c.folder);
    EXPECT_EQ(line.delayGiven, c.delayGiven);
  }
  EXPECT_NE(std::string(usageText()).find("--workspace [DIR]"), std::string::npos);
}

}  // namespace
