// The console: number reads from the typed line with its editing and echo, text output
// and widths, the text screen, the key backends and the ways out.
#include "platform/system/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/window_backends.h"
#include "platform/picture/graphics.h"
#include "platform/picture/text_screen.h"
#include "platform/system/backend.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/text_file.h"
#include "platform/system/ways_out.h"
#include "scripted_keys.h"

namespace {

// The text of a row of the text screen, columns first..last.
std::string rowText(int row, int first = 1, int last = kTextColumns) {
  // The cells come from the shared screen that textScreen() returns, one character per column with
  // blanks kept, so an expected string has to spell out its trailing blanks too.
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += textScreen().cell(column, row).character;
  }
  return text;
}

// The pending typed line, the end-of-input handler, the colour and the screen outlive a single
// test, so the fixture brings them back to a known state before each one.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever an earlier test left of its typed line is dropped.
    keys_ = &installKeys("\r");
    // With no line pending, skipLine reads a new one, so the scripted Return must already be
    // installed. With a line pending, that line is simply dropped.
    skipLine();
    setEndOfInputHandler(nullptr);
    setTextColour(7);
    clearScreen();
  }
  // Points at the key script that SetUp installed. A later installKeys in a test body does not
  // update it, so only tests that keep the first script may read its bell count.
  const ScriptedKeys* keys_ = nullptr;
};

// In a death test the report on standard output is checked through standard error.
void reportOnStandardError() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

// ---------------------------------------------------------------------------------------
// Reading numbers

struct IntegerCase {
  const char* name;
  // A std::string and not a char pointer, because a script may hold a zero byte, as the prefix of
  // an extended key does.
  std::string keys;
  std::int32_t expected;
};

// Each case checks the editing and the number grammar together: "12\b3" loses its 2 to the
// backspace and gives 13, and "-$10" negates hexadecimal 10 and gives -16.
TEST_F(ConsoleTest, ReadIntegerFromTypedLine) {
  // The literals are split after \x1b and \x01 because a hexadecimal escape would otherwise
  // swallow the digit that follows. The extended key needs its explicit length of 4 (zero, H, 8,
  // Return), as a plain literal would end at the zero.
  const IntegerCase cases[] = {
      {"plain", "42\r", 42},
      {"blank and empty lines first", "  \r\r 7\r", 7},
      {"beyond 16 bits", "70000\r", 70000},
      {"hexadecimal", "$1F\r", 31},
      {"negative hexadecimal", "-$10\r", -16},
      {"negative", "-123\r", -123},
      {"backspace", "12\b3\r", 13},
      {"backspace on an empty line", "\b\b4\r", 4},
      {"escape drops the line",
       "99\x1b"
       "5\r",
       5},
      {"extended key ignored with its scan code", std::string("\0H8\r", 4), 8},
      {"other control characters ignored",
       "\t1\x01"
       "0\r",
       10},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A read leaves the rest of its line pending. Without this Return and the skipLine after it,
    // the next case would go on reading the line of the case before.
    installKeys("\r");
    skipLine();
    installKeys(c.keys);
    EXPECT_EQ(readInteger(), c.expected);
  }
}

// The second read takes 7 from the line already typed, without asking for new keys. In the second
// half skipLine throws that 7 away, so the next read has to fetch the line with 9.
TEST_F(ConsoleTest, RestOfLineStaysUntilSkipped) {
  installKeys("5 7\r");
  EXPECT_EQ(readInteger(), 5);
  EXPECT_EQ(readInteger(), 7);

  installKeys("\r");
  skipLine();
  installKeys("5 7\r9\r");
  EXPECT_EQ(readInteger(), 5);
  skipLine();
  EXPECT_EQ(readInteger(), 9);
}

// With nothing pending, skipLine takes the whole line "1 2" from the keys and drops it. The 3 of
// the next line is therefore the first number seen.
TEST_F(ConsoleTest, SkipLineWithoutPendingLineReadsOne) {
  installKeys("1 2\r3\r");
  skipLine();
  EXPECT_EQ(readInteger(), 3);
}

// The result is the length of the token, and leading blanks are not part of it: "1.5e3" gives 5.
// The token is not checked for being a number, so "x" is returned as well.
TEST_F(ConsoleTest, NumberTokensEndAtBlanksAndAreCut) {
  // The buffer includes the terminating zero, so a token keeps at most kTokenSize - 1 characters.
  char token[kTokenSize];
  installKeys("  1.5e3  x\r");
  EXPECT_EQ(readNumberToken(token), 5);
  EXPECT_STREQ(token, "1.5e3");
  EXPECT_EQ(readNumberToken(token), 1);
  EXPECT_STREQ(token, "x");

  // A typed line holds at most 127 characters; the surplus keys are not taken.
  skipLine();
  // The returned length is that of the cut token, not of what was typed.
  installKeys(std::string(200, 'a') + "\r");
  EXPECT_EQ(readNumberToken(token), kTokenSize - 1);
  EXPECT_EQ(std::string(token), std::string(kTokenSize - 1, 'a'));
}

// The echo follows the editing: 1 goes to column 51 and 2 to column 52, the backspace blanks
// column 52, and 3 takes its place. Columns 50 and 53 are compared as well, to show that nothing
// spilled over.
TEST_F(ConsoleTest, TypedLineIsEchoedAtTheCursor) {
  setTextColour(14);
  gotoXY(51, 4);
  installKeys("12\b3\r");
  EXPECT_EQ(readInteger(), 13);
  EXPECT_EQ(rowText(4, 50, 53), " 13 ");
  EXPECT_EQ(textScreen().cell(51, 4).colour, 14);
  EXPECT_EQ(textScreen().cell(52, 4).colour, 14);
  // Return echoes a line end.
  EXPECT_EQ(textScreen().column(), 1);
  EXPECT_EQ(textScreen().row(), 5);

  // The first line still counts as pending although its only number has been read. Dropping it
  // makes the next readInteger ask for a new line, which is then echoed at row 6.
  skipLine();
  gotoXY(51, 6);
  installKeys(
      "987\x1b"
      "6\r");
  EXPECT_EQ(readInteger(), 6);
  // Escape takes back the three echoed digits, so the 6 stands where the 9 was and the two columns
  // after it are blank again.
  EXPECT_EQ(rowText(6, 51, 54), "6   ");
}

// The three texts fail in different places: no digit at all, a stray character after a digit, and
// a dollar sign without hexadecimal digits.
TEST_F(ConsoleTest, MalformedNumberStopsWithError106) {
  for (const char* keys : {"abc\r", "4x\r", "$\r"}) {
    SCOPED_TRACE(keys);
    // The statement runs in a child process, so the redirected output and the installed keys do
    // not reach the following cases. The pattern is matched against standard error only, which is
    // why the report is redirected first.
    EXPECT_EXIT(
        {
          reportOnStandardError();
          installKeys(keys);
          readInteger();
        },
        ::testing::ExitedWithCode(106), "Runtime error 106 at [^\n]+\\.\n");
  }
}

TEST_F(ConsoleTest, EndOfKeyInputRunsTheHandler) {
  // The script ends before a Return, so the keys run out in the middle of a line. The handler is
  // set in the child alone; the next check therefore still runs without one, as SetUp left it.
  EXPECT_EXIT(
      {
        setEndOfInputHandler([] {
          // Standard error is unbuffered, so the text gets out even though _Exit flushes no
          // streams.
          std::fputs("handler ran", stderr);
          std::_Exit(42);
        });
        installKeys("12");
        readInteger();
      },
      ::testing::ExitedWithCode(42), "handler ran");
  // Without a handler the program stops with exit code 1.
  EXPECT_EXIT(
      {
        installKeys("");
        readKey();
      },
      ::testing::ExitedWithCode(1), "");
  // A handler that waits for a key itself does not start over.
  EXPECT_EXIT(
      {
        setEndOfInputHandler([] {
          // The pattern is anchored at both ends, so a second run of the handler would show up as
          // a second "once;". The readKey inside the handler ends the program with code 1 instead.
          std::fputs("once;", stderr);
          readKey();
        });
        installKeys("");
        readKey();
      },
      ::testing::ExitedWithCode(1), "^once;$");
}

// The first read gives 0 and announces that a scan code follows; the second gives the code itself,
// here the byte 'P'. The explicit length keeps the leading zero in the script.
TEST_F(ConsoleTest, ExtendedKeyArrivesAsTwoReads) {
  installKeys(std::string("\0P\r", 3));
  EXPECT_TRUE(keyPressed());
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(readKey(), kScanDown);
  EXPECT_EQ(readKey(), kKeyReturn);
}

// ---------------------------------------------------------------------------------------
// Writing

struct WriteCase {
  const char* name;
  // A callable, so that one table can cover the overloads for text, characters, integers and
  // reals.
  std::function<void()> write;
  std::string expected;
};

// The width is a minimum and never cuts: the 26 characters of the label get 24 blanks in front to
// fill 50, while "toolong" stays whole in a width of 3.
TEST_F(ConsoleTest, WriteTextPadsOnTheLeft) {
  // 3 * 2^-1 is 1.5, kept to at most 9 digits.
  DecimalExpansion oneAndAHalf = exactDecimalExpansion(false, 3, -1, 9);
  const WriteCase cases[] = {
      {"label in 50", [] { writeText("List of Default Parameters", 50); },
       std::string(24, ' ') + "List of Default Parameters"},
      {"width 0 and 1 add nothing",
       [] {
         writeText("ab", 0);
         writeText("cd", 1);
       },
       "abcd"},
      {"shorter width than text", [] { writeText(std::string_view("toolong"), 3); }, "toolong"},
      {"integer", [] { writeText(42, 5); }, "   42"},
      {"negative integer", [] { writeText(-7); }, "-7"},
      {"long integer", [] { writeText(70000LL, 0); }, "70000"},
      {"character", [] { writeText('x', 3); }, "  x"},
      {"real", [&] { writeText(oneAndAHalf, 1, 3); }, "1.500"},
      {"real in width", [&] { writeText(oneAndAHalf, 7, 1); }, "    1.5"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearScreen();
    c.write();
    const int length = static_cast<int>(c.expected.size());
    // One column more than the text is compared, so that a surplus character after it would be
    // noticed.
    EXPECT_EQ(rowText(1, 1, length + 1), c.expected + " ");
    EXPECT_EQ(textScreen().column(), length + 1);
  }
}

// A cell keeps the colour that was set when its character was written; the later change to 14
// leaves the 'a' at 12.
TEST_F(ConsoleTest, WrittenTextTakesTheColour) {
  setTextColour(12);
  writeText("a");
  setTextColour(14);
  writeText("b");
  EXPECT_EQ(textScreen().cell(1, 1).colour, 12);
  EXPECT_EQ(textScreen().cell(2, 1).colour, 14);
}

TEST_F(ConsoleTest, BellRingsAndMovesNothing) {
  gotoXY(10, 3);
  writeText('\a');
  // The count comes from the script installed in SetUp, so this test must not install another one.
  EXPECT_EQ(keys_->bells(), 1);
  EXPECT_EQ(textScreen().column(), 10);
  EXPECT_EQ(textScreen().row(), 3);
  EXPECT_EQ(textScreen().cell(10, 3).character, ' ');
  writeLineEnd();
  EXPECT_EQ(textScreen().column(), 1);
  EXPECT_EQ(textScreen().row(), 4);

  // The bell between the letters takes no cell, so 'b' lands directly after 'a'.
  writeText("a\ab");
  EXPECT_EQ(keys_->bells(), 2);
  EXPECT_EQ(rowText(4, 1, 3), "ab ");
}

// The anchored pattern checks that the terminal gets exactly the written text and one line end,
// with nothing added by the stop.
TEST_F(ConsoleTest, TextReachesTheTerminalOutsideGraphics) {
  EXPECT_EXIT(
      {
        reportOnStandardError();
        writeText("All done.");
        writeLineEnd();
        stopProgram(1);
      },
      ::testing::ExitedWithCode(1), "^All done\\.\n$");
}

// Writes to /dev/full fail because the device reports that no space is left. Both the exit code 0
// and the exit code 1 that were asked for give way to 101.
TEST_F(ConsoleTest, AnEndMessageThatCannotBeWrittenIsAWriteError) {
  // STOP and Escape alike: the lost terminal copy is error 101.
  struct End {
    const char* message;
    int exitCode;
  };
  for (const End end : {End{"Son........................................", 0}, End{"All done.", 1}}) {
    SCOPED_TRACE(end.message);
    EXPECT_EXIT(
        {
          ASSERT_NE(std::freopen("/dev/full", "w", stdout), nullptr);
          writeText(end.message);
          writeLineEnd();
          stopProgram(end.exitCode);
        },
        ::testing::ExitedWithCode(101), "standard output could not be written");
  }
  // A run-time error whose report is lost keeps its own number.
  EXPECT_EXIT(
      {
        ASSERT_NE(std::freopen("/dev/full", "w", stdout), nullptr);
        ioErrorStop(2, "opening anninn1.dat for reading (file not found)");
      },
      ::testing::ExitedWithCode(2), "");
}

TEST_F(ConsoleTest, TerminalGetsNothingWhileGraphicsIsOpen) {
  // Neither the label nor the echo of the typed 42 may appear, which the anchored pattern checks.
  // Only what is written after closegraph goes to the terminal again.
  EXPECT_EXIT(
      {
        reportOnStandardError();
        int driver = DETECT;
        int mode = 0;
        initgraph(driver, mode, "");
        writeText("List of Default Parameters", 50);
        writeLineEnd();
        installKeys("42\r");
        readInteger();
        closegraph();
        writeText("Son.");
        writeLineEnd();
        stopProgram(0);
      },
      ::testing::ExitedWithCode(0), "^Son\\.\n$");
  // The text screen got the text all the same.
  EXPECT_EXIT(
      {
        int driver = DETECT;
        int mode = 0;
        initgraph(driver, mode, "");
        writeText("shown");
        std::fputs(rowText(1, 1, 5).c_str(), stderr);
        stopProgram(0);
      },
      ::testing::ExitedWithCode(0), "^shown$");
}

// ---------------------------------------------------------------------------------------
// The text screen

TEST(TextScreenTest, WritingPastColumn80Wraps) {
  TextScreen screen;
  // The 80th character already moves the cursor to the next row; the wrap does not wait for the
  // 81st.
  for (int i = 0; i < kTextColumns; ++i) screen.put('a');
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 2);
  screen.put('b');
  EXPECT_EQ(screen.cell(80, 1).character, 'a');
  EXPECT_EQ(screen.cell(1, 2).character, 'b');
  EXPECT_EQ(screen.column(), 2);
}

TEST(TextScreenTest, LastRowScrollsUp) {
  TextScreen screen;
  screen.put('1');
  screen.gotoXY(1, 2);
  screen.put('2');
  screen.gotoXY(1, 25);
  screen.put('z');
  // A line end on row 25 moves the rows up by one: the '1' is lost, the '2' goes from row 2 to row
  // 1, the 'z' from row 25 to row 24, and the new last row is blank.
  screen.lineEnd();
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.cell(1, 1).character, '2');
  EXPECT_EQ(screen.cell(1, 24).character, 'z');
  EXPECT_EQ(screen.cell(1, 25).character, ' ');

  // Wrapping at the last cell scrolls as well.
  screen.gotoXY(80, 25);
  screen.put('y');
  EXPECT_EQ(screen.cell(80, 24).character, 'y');
  EXPECT_EQ(screen.cell(1, 23).character, 'z');
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreenTest, GotoXYIgnoresPositionsOffTheScreen) {
  TextScreen screen;
  screen.gotoXY(80, 25);
  EXPECT_EQ(screen.column(), 80);
  EXPECT_EQ(screen.row(), 25);
  screen.gotoXY(36, 19);
  // Each pair has one coordinate just outside the 80 by 25 cells and one inside. The move is
  // dropped as a whole: {0, 5} does not change the row to 5 either.
  for (auto [column, row] : {std::pair{0, 5}, {81, 1}, {1, 26}, {5, 0}}) {
    screen.gotoXY(column, row);
    EXPECT_EQ(screen.column(), 36);
    EXPECT_EQ(screen.row(), 19);
  }
}

TEST(TextScreenTest, ColoursAndClear) {
  TextScreen screen;
  screen.setColour(12);
  screen.put('a');
  screen.setColour(31);  // only the foreground colours 0..15 exist
  screen.put('b');
  EXPECT_EQ(screen.cell(1, 1).colour, 12);
  EXPECT_EQ(screen.cell(2, 1).colour, 15);
  // Clearing sends the cursor home and gives the blanks colour 7, although 15 was the colour in
  // use.
  screen.clear();
  EXPECT_EQ(screen.cell(1, 1).character, ' ');
  EXPECT_EQ(screen.cell(1, 1).colour, 7);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 1);
}

TEST(TextScreenTest, BackspaceBlanksAndCrossesWrappedRows) {
  TextScreen screen;
  screen.gotoXY(1, 2);
  screen.backspace();
  EXPECT_EQ(screen.column(), 80);
  EXPECT_EQ(screen.row(), 1);
  screen.put('q');
  // Writing 'q' in column 80 has wrapped the cursor to row 2, so the backspace must cross back to
  // row 1 before it can blank the cell.
  screen.backspace();
  EXPECT_EQ(screen.cell(80, 1).character, ' ');
  screen.gotoXY(1, 1);
  // In the top left corner there is nothing to go back to, and the cursor stays.
  screen.backspace();
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 1);
}

// ---------------------------------------------------------------------------------------
// Key backends

TEST(BatchBackendTest, MenuKeysThenABlankAtEveryWaitThenStop) {
  std::unique_ptr<Backend> keys = makeBatchBackend();
  // 'w' is a key wait (keyWaiting, then the key), 'm' a menu read (the key alone).
  const std::string steps = "wmmmwwwmmmmmmw";
  const std::string expected = " PP\r   PPPP\r\xff\xff";
  std::string got;
  for (char step : steps) {
    if (step == 'w') {
      EXPECT_TRUE(keys->keyWaiting());
    }
    const int key = keys->nextKey();
    // A negative result means the end of the keys and is recorded as the byte 0xff, which none of
    // the expected keys uses.
    got += static_cast<char>(key < 0 ? 0xff : key);
  }
  EXPECT_EQ(got, expected);
}

TEST(HeadlessBackendTest, KeysAreTheBytesOfStandardInput) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The byte 0xff must arrive as 255; read as a signed character it would be -1 and look like the
  // end of the input.
  const char input[] = {'a', 0, 'H', '\xff', '\r'};
  // The five bytes fit into the pipe's buffer, so one process can write them all before it reads.
  // Closing the write end afterwards is what lets the sixth read see the end instead of blocking.
  ASSERT_EQ(::write(pipeEnds[1], input, sizeof input), static_cast<ssize_t>(sizeof input));
  ::close(pipeEnds[1]);
  // Standard input belongs to the whole test program, so it is kept here and put back before the
  // last check.
  const int savedInput = ::dup(STDIN_FILENO);
  ::dup2(pipeEnds[0], STDIN_FILENO);
  ::close(pipeEnds[0]);

  std::unique_ptr<Backend> keys = makeHeadlessBackend();
  std::vector<int> got;
  EXPECT_TRUE(keys->keyWaiting());
  for (int i = 0; i < 6; ++i) got.push_back(keys->nextKey());
  EXPECT_TRUE(keys->keyWaiting());  // the end of the input ends every wait
  EXPECT_EQ(keys->nextKey(), -1);

  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(got, (std::vector<int>{'a', 0, 'H', 255, 13, -1}));
}

TEST(NoWindowBackendTest, OpenFailsWithTheReason) {
  // The text given here is the one that open hands back through its error argument when it returns
  // false.
  std::unique_ptr<Backend> window = makeNoWindowBackend("this build has no window support");
  std::string error;
  EXPECT_FALSE(window->open(error));
  EXPECT_EQ(error, "this build has no window support");
}

// ---------------------------------------------------------------------------------------
// Arguments and date

TEST(ArgumentsTest, CountedFromOneAfterTheProgram) {
  char program[] = "zorvane", first[] = "/H", second[] = "x";
  char* values[] = {program, first, second};
  // The count passed in includes the program itself, so 3 values give 2 arguments. An index past
  // the last one yields an empty text and not a null pointer.
  setProgramArguments(3, values);
  EXPECT_EQ(argumentCount(), 2);
  EXPECT_STREQ(argument(0), "zorvane");
  EXPECT_STREQ(argument(1), "/H");
  EXPECT_STREQ(argument(2), "x");
  EXPECT_STREQ(argument(3), "");
  // A second call replaces the first: argument 1 is now empty, although the array still holds
  // "/H".
  setProgramArguments(1, values);
  EXPECT_EQ(argumentCount(), 0);
  EXPECT_STREQ(argument(1), "");
}

TEST(DateTest, TodayWithItsDayOfWeek) {
  using namespace std::chrono;
  const SystemDate date = getDate();
  // The type day is written with its namespace because the variable of the same name already hides
  // it inside its own initializer.
  const year_month_day day{year{date.year}, month{date.month}, std::chrono::day{date.day}};
  ASSERT_TRUE(day.ok());
  EXPECT_EQ(weekday{sys_days{day}}.c_encoding(), date.dayOfWeek);  // 0 is Sunday
  // The local date lies within a day of the universal one.
  const auto difference = sys_days{day} - floor<days>(system_clock::now());
  // Local time differs from universal time by less than a day, so the two calendar dates are at
  // most one apart.
  EXPECT_LE(std::abs(difference.count()), 1);
}

// ---------------------------------------------------------------------------------------
// Ways out

std::string fileText(const std::string& path) {
  // Binary mode leaves the line ends as they are on disk. A file that cannot be opened gives an
  // empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StopTest, FilesFirstThenCleanUpsInReverseOrder) {
  // mkdtemp overwrites the X characters with the name it chose, so this has to be a writable
  // array.
  char directory[] = "/tmp/zorvane_console_XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string path = std::string(directory) + "/kept.rap";
  EXPECT_EXIT(
      {
        registerCleanUp([] { std::fputs("A;", stderr); });
        registerCleanUp([] {
          // Asking for the file's state from inside a clean-up shows the order: the text file is
          // closed before the first clean-up runs. B is registered after A and therefore runs
          // before it.
          std::fputs(textFile4.isOpen() ? "file open;" : "file closed;", stderr);
          std::fputs("B;", stderr);
        });
        textFile4.rewrite(path.c_str());
        textFile4.write("written before the stop");
        stopProgram(3);
      },
      ::testing::ExitedWithCode(3), "^file closed;B;A;$");
  // The parent process reads what the child left behind, which shows that the stop wrote out the
  // buffered text.
  EXPECT_EQ(fileText(path), "written before the stop");
  std::remove(path.c_str());
  ::rmdir(directory);
}

// The stop with code 0 runs C, then B, which stops again with 101. The second stop goes on with A
// and does not repeat B or C; its report comes after the clean-ups, and its code replaces the 0.
TEST(StopTest, AStopInsideACleanUpFinishesTheRestOnce) {
  EXPECT_EXIT(
      {
        reportOnStandardError();
        registerCleanUp([] { std::fputs("A;", stderr); });
        registerCleanUp([] {
          std::fputs("B;", stderr);
          ioErrorStop(kDiskWriteError, "writing somewhere (disk write error)");
        });
        registerCleanUp([] { std::fputs("C;", stderr); });
        stopProgram(0);
      },
      ::testing::ExitedWithCode(101),
      "^C;B;A;Runtime error 101 at writing somewhere \\(disk write error\\)\\.\n$");
}

// A harness that outlives stops: each stop cleans up, reports and hands over its code; the
// next stop cleans up again; without the interceptor the process ends as always.
TEST(StopTest, AnInterceptedStopCleansUpEveryTimeAndTheProcessGoesOn) {
  char directory[] = "/tmp/zorvane_console_XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string path = std::string(directory) + "/kept.rap";
  EXPECT_EXIT(
      {
        reportOnStandardError();
        setStopInterceptor([](int exitCode) { throw exitCode; });
        setEndOfInputHandler([] { std::fputs("handler;", stderr); });
        const auto stopCode = [](auto&& stop) {
          try {
            stop();
          } catch (int exitCode) {
            // Printed after the stop has come back, so "closed" shows that the file was already
            // shut by then.
            std::fprintf(stderr, "%s %d;", textFile4.isOpen() ? "open" : "closed", exitCode);
          }
        };
        for (const char* text : {"first", "second"}) {
          stopCode([&] {
            textFile4.rewrite(path.c_str());
            textFile4.write(text);
            ioErrorStop(kInvalidNumericFormat, "reading (invalid numeric format)");
          });
          // rewrite starts the file afresh, so the second round reads "second" alone and not
          // "firstsecond".
          std::fputs(fileText(path).c_str(), stderr);
          std::fputs(";", stderr);
        }
        stopCode([] {
          // The same end of input is run twice to show that a finished stop does not leave the
          // handler switched off: "handler;" appears before each "closed 1;".
          installKeys("");
          readKey();
        });
        stopCode([] {
          installKeys("");
          readKey();
        });
        setStopInterceptor(nullptr);
        stopProgram(7);
      },
      ::testing::ExitedWithCode(7),
      "^Runtime error 106 at reading \\(invalid numeric format\\)\\.\nclosed 106;first;"
      "Runtime error 106 at reading \\(invalid numeric format\\)\\.\nclosed 106;second;"
      "handler;closed 1;handler;closed 1;$");
  std::remove(path.c_str());
  ::rmdir(directory);
}

}  // namespace
