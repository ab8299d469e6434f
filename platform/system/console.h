// The keyboard, the 80 x 25 text console, the program's arguments and the date. Keys and
// pictures come from the backend (backend.h); the ways out are in ways_out.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system/decimal.h"

// Keyboard. An extended key arrives as 0 and then its scan code.
constexpr char kKeyReturn = 13;
constexpr char kKeyEscape = 27;
constexpr char kKeyBackspace = 8;
constexpr int kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr int kScanHome = 71, kScanEnd = 79, kScanPageUp = 73, kScanPageDown = 81;
constexpr int kScanInsert = 82, kScanDelete = 83, kScanF1 = 59;  // F2..F10 follow F1

bool keyPressed();  // a key waits; does not take it
char readKey();     // waits for a key; no echo

// What the session does at the keys, installed by the program: `wait` runs when the
// program starts to wait for a key (a screenshot), `read` with every key taken (the key
// recording). Either may be null.
using KeyWaitHook = void (*)();
using KeyReadHook = void (*)(char key);
void setKeyHooks(KeyWaitHook wait, KeyReadHook read);

// Text console.
void clearScreen();
void gotoXY(int column, int row);  // both from 1
void setTextColour(int colour);
void writeText(std::string_view text, int width = 0);
void writeText(const char* text, int width = 0);
void writeText(char character, int width = 0);  // character 7 rings the bell
void writeText(long long value, int width = 0);
void writeText(int value, int width = 0);
void writeText(const DecimalExpansion& value, int width, int decimals);
void writeLineEnd();

// Reading numbers from the typed line (echoed at the cursor; Backspace removes a
// character, Escape the whole line, Return ends it). Anything that is not a number stops
// the program with run-time error 106.
std::int32_t readInteger();
// The next blank-separated token of the typed lines, for the Real readers of the core.
// Returns its length (at most kTokenSize - 1; a longer token is cut).
constexpr int kTokenSize = 128;
int readNumberToken(char (&token)[kTokenSize]);
void skipLine();

// Arguments left after our own -- options.
void setProgramArguments(int count, char** values);
int argumentCount();
const char* argument(int n);  // n from 1

struct SystemDate {
  std::uint16_t year, month, day, dayOfWeek;
};
SystemDate getDate();
