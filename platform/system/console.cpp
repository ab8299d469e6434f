// The keyboard, the text console with its line editor, the program's arguments and the
// date.
#include "platform/system/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/picture/graphics.h"
#include "platform/picture/text_screen.h"
#include "platform/system/backend.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

// ---------------------------------------------------------------------------------------
// Keyboard

namespace {
KeyWaitHook keyWaitHook = nullptr;
KeyReadHook keyReadHook = nullptr;
}  // namespace

void setKeyHooks(KeyWaitHook wait, KeyReadHook read) {
  keyWaitHook = wait;
  keyReadHook = read;
}

bool keyPressed() {
  if (keyWaitHook != nullptr) keyWaitHook();
  return backend().keyWaiting();
}

char readKey() {
  if (keyWaitHook != nullptr) keyWaitHook();
  const int key = backend().nextKey();
  if (key < 0) endOfInput();
  if (keyReadHook != nullptr) keyReadHook(static_cast<char>(key));
  return static_cast<char>(key);
}

// ---------------------------------------------------------------------------------------
// Text output. The text screen gets everything; while the graphics library is not open
// the terminal gets it too, so the last messages of the program reach whoever started it.

namespace {

bool echoToTerminal() { return !graphicsOpen(); }

void putCharacter(char character) {
  TextScreen& screen = textScreen();
  switch (character) {
    case 7:  // the bell moves nothing and leaves no mark
      backend().bell();
      return;
    case '\r':
      screen.gotoXY(1, screen.row());
      break;
    case '\n':
      screen.lineEnd();
      break;
    default:
      screen.put(character);
      break;
  }
  if (echoToTerminal()) std::fputc(character, stdout);
}

void putPadded(std::string_view text, int width) {
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) putCharacter(' ');
  for (char character : text) putCharacter(character);
}

}  // namespace

void clearScreen() { textScreen().clear(); }
void gotoXY(int column, int row) { textScreen().gotoXY(column, row); }
void setTextColour(int colour) { textScreen().setColour(colour); }

void writeText(std::string_view text, int width) { putPadded(text, width); }
void writeText(const char* text, int width) { putPadded(text ? text : "", width); }
void writeText(char character, int width) { putPadded(std::string_view(&character, 1), width); }

void writeText(long long value, int width) {
  char text[kNumberTextSize];
  const int length = formatInteger(value, width, text);
  putPadded(std::string_view(text, static_cast<std::size_t>(length)), 0);
}

void writeText(int value, int width) { writeText(static_cast<long long>(value), width); }

void writeText(const DecimalExpansion& value, int width, int decimals) {
  char text[kNumberTextSize];
  const int length = formatFixed(value, width, decimals, text);
  putPadded(std::string_view(text, static_cast<std::size_t>(length)), 0);
}

void writeLineEnd() {
  textScreen().lineEnd();
  if (echoToTerminal()) std::fputc('\n', stdout);
}

// ---------------------------------------------------------------------------------------
// The typed line. Numbers are read from a line that the user types and edits; a line
// that is not used up stays for the next read, as the classic console's line input does.

namespace {

constexpr int kLineCapacity = 127;

struct TypedLine {
  char text[kLineCapacity];
  int length = 0;
  int next = 0;          // the first character not yet read
  bool pending = false;  // a line is held whose end has not been read
};

TypedLine typedLine;

// Takes back the last echoed character on the screen (and on the terminal).
void unechoCharacter() {
  textScreen().backspace();
  if (echoToTerminal()) std::fputs("\b \b", stdout);
}

void readTypedLine() {
  TypedLine& line = typedLine;
  line.length = 0;
  for (;;) {
    const char key = readKey();
    const unsigned char code = static_cast<unsigned char>(key);
    if (key == kKeyReturn) {
      writeLineEnd();
      break;
    }
    if (key == 0) {
      readKey();  // the scan code of an extended key: arrows and the like edit nothing
    } else if (key == kKeyBackspace) {
      if (line.length > 0) {
        --line.length;
        unechoCharacter();
      }
    } else if (key == kKeyEscape) {
      for (; line.length > 0; --line.length) unechoCharacter();
    } else if (code >= 32 && code <= 126 && line.length < kLineCapacity) {
      line.text[line.length++] = key;
      putCharacter(key);
    }
  }
  line.next = 0;
  line.pending = true;
}

bool isSeparator(char character) { return static_cast<unsigned char>(character) <= 32; }

// The next token: separators and line ends before it are skipped (an empty line reads
// the next one); it ends at a separator or at the end of the line.
int takeToken(char* out, int capacity) {
  TypedLine& line = typedLine;
  for (;;) {
    if (!line.pending) readTypedLine();
    while (line.next < line.length && isSeparator(line.text[line.next])) ++line.next;
    if (line.next < line.length) break;
    line.pending = false;  // past the line end
  }
  int length = 0;
  for (; line.next < line.length && !isSeparator(line.text[line.next]); ++line.next) {
    if (length < capacity - 1) out[length++] = line.text[line.next];
  }
  out[length] = '\0';
  return length;
}

}  // namespace

std::int32_t readInteger() {
  char token[kTokenSize];
  const int length = takeToken(token, kTokenSize);
  std::int32_t value = 0;
  if (!parseIntegerText(std::string_view(token, static_cast<std::size_t>(length)), value)) {
    ioErrorStop(kInvalidNumericFormat,
                "reading a number from the keyboard (invalid numeric format)");
  }
  return value;
}

int readNumberToken(char (&token)[kTokenSize]) { return takeToken(token, kTokenSize); }

void skipLine() {
  if (!typedLine.pending) readTypedLine();
  typedLine.pending = false;
}

// ---------------------------------------------------------------------------------------
// Arguments and date

namespace {
int storedCount = 0;
char** storedValues = nullptr;
}  // namespace

void setProgramArguments(int count, char** values) {
  storedCount = values ? count : 0;
  storedValues = values;
}

int argumentCount() { return storedCount > 1 ? storedCount - 1 : 0; }

const char* argument(int n) {
  if (n < 0 || n >= storedCount || storedValues[n] == nullptr) return "";
  return storedValues[n];
}

SystemDate getDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return SystemDate{static_cast<std::uint16_t>(local.tm_year + 1900),
                    static_cast<std::uint16_t>(local.tm_mon + 1),
                    static_cast<std::uint16_t>(local.tm_mday),
                    static_cast<std::uint16_t>(local.tm_wday)};
}
