// The web backend: the program compiled to WebAssembly on a page (web/page.html). The
// surface, or the text screen, is painted into the page's canvas; keys come from the
// page's keyboard events, queued on the page and translated here by the key table. A
// key wait suspends the program (emscripten's Asyncify) and gives the page back, so the
// page stays alive while the program waits or computes.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/key_table.h"
#include "platform/hosts/window_backends.h"
#include "platform/picture/graphics.h"
#include "platform/picture/message_box.h"
#include "platform/picture/palette.h"
#include "platform/picture/surface.h"
#include "platform/picture/text_screen.h"
#include "platform/picture/visible_screen.h"
#include "platform/session/animation.h"
#include "platform/session/run_progress.h"
#include "platform/system/backend.h"
#include "platform/system/console.h"
#include "platform/system/parameter_settings.h"

namespace {

// While the program computes, the page gets its turn (and the canvas the newest picture)
// at most this often.
constexpr double kFrameMilliseconds = 33;
// A key wait lasts until the page queues input: no timer runs meanwhile.
constexpr int kUntilInput = -1;

// The page's side: web/page.html defines `Module.zorvanePage` before the program starts.
EM_JS(void, pageOpen, (const unsigned int* palette, int mute), {
  Module.zorvanePage.open(HEAPU32.subarray(palette >> 2, (palette >> 2) + 16), mute !== 0);
});

// The picture's rows `first` to `first + count - 1` changed since the last one shown; the
// page copies them out of the module's memory.
EM_JS(void, pageShow, (const unsigned char* pixels, int width, int height, int first, int count), {
  Module.zorvanePage.show(HEAPU8.subarray(pixels, pixels + width * height), width, height, first, count);
});

EM_JS(void, pageBell, (), { Module.zorvanePage.bell(); });

EM_JS(void, pageWaiting, (int waiting), { Module.zorvanePage.setWaiting(waiting !== 0); });

// The parameters set so far, as NAME=TEXT words, for the page's link to this setup.
EM_JS(void, pageSettings, (const char* settings), {
  Module.zorvanePage.settings(UTF8ToString(settings));
});

// The page's title, as the window's with Network 1's cycle.
EM_JS(void, pageTitle, (const char* title), { Module.zorvanePage.title(UTF8ToString(title)); });

// The next of the watcher's commands given on the page (a ViewerCommand's number), or -1.
EM_JS(int, pageNextViewerCommand, (), {
  const command = Module.zorvanePage.nextViewerCommand();
  return command === undefined ? -1 : command;
});

// What the screen says, for the page's copy in words.
EM_JS(void, pageWords, (const char* words, int graphics), {
  Module.zorvanePage.words(UTF8ToString(words), graphics !== 0);
});

// The run-time error's box is up: the page says its report and offers its OK.
EM_JS(void, pageEndMessage, (const char* report), {
  Module.zorvanePage.endMessage(UTF8ToString(report));
});

// The page's turn: its events and painting, then the program goes on.
EM_ASYNC_JS(void, pageTurn, (), { await Module.zorvanePage.turn(); });

// Suspends the program until input is queued or `milliseconds` have passed (below 0:
// until input).
EM_ASYNC_JS(void, pageWaitForInput, (int milliseconds), {
  await Module.zorvanePage.waitForInput(milliseconds);
});

// The next queued input: a key byte (0..255), kPageKeyEvent for a key press (its `code`
// written to `code`, Num Lock in bit 0 of `flags`, a Ctrl-letter's letter in bits 8..15),
// or -1 when nothing is queued.
constexpr int kPageKeyEvent = 256;
EM_JS(int, pageNextInput, (char* code, int size, int* flags), {
  const item = Module.zorvanePage.nextInput();
  if (item === undefined) return -1;
  if (typeof item === 'number') return item & 255;
  stringToUTF8(item.code, code, size);
  HEAP32[flags >> 2] = (item.numLock ? 1 : 0) | (item.controlLetter << 8);
  return 256;
});

// Runs of blanks said once, none at either end.
void appendWords(std::string& line, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    const bool blank = *c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : *c;
  }
}

void endLine(std::string& words, std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!line.empty()) words += line + '\n';
  line.clear();
}

// The words of the screen shown, a line each: the text screen's rows, or the texts on the
// graphics screen from the top down, those at one height from left to right.
std::string screenWords() {
  std::string words;
  std::string line;
  if (!inGraphicsMode()) {
    const TextScreen& screen = textScreen();
    for (int row = 1; row <= kTextRows; ++row) {
      char cells[kTextColumns + 1] = {};
      for (int column = 1; column <= kTextColumns; ++column) {
        const char c = screen.cell(column, row).character;
        cells[column - 1] = c >= 32 && c <= 126 ? c : ' ';
      }
      appendWords(line, cells);
      endLine(words, line);
    }
    return words;
  }
  const Surface& surface = screenSurface();
  std::vector<int> order(static_cast<std::size_t>(surface.shownTextCount()));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&surface](int a, int b) {
    const Surface::ShownText& first = surface.shownText(a);
    const Surface::ShownText& second = surface.shownText(b);
    return first.top != second.top ? first.top < second.top : first.left < second.left;
  });
  // Texts at one height far apart (a menu line and the date beside it) are lines apart.
  constexpr int kFarApart = 32;
  int top = -1;
  int right = 0;
  for (const int i : order) {
    const Surface::ShownText& shown = surface.shownText(i);
    if (shown.top != top || shown.left > right + kFarApart) endLine(words, line);
    top = shown.top;
    right = shown.left + 8 * static_cast<int>(std::strlen(shown.text));
    if (!line.empty()) line += ' ';
    appendWords(line, shown.text);
  }
  endLine(words, line);
  return words;
}

class WebBackend;
WebBackend* activePage = nullptr;  // the one the Surface's tick hook reaches

void pageTick();

class WebBackend final : public Backend {
 public:
  explicit WebBackend(const BackendOptions& options) : options_(options) {}
  ~WebBackend() override { close(); }

  bool open(std::string&) override {
    pageOpen(kPalette, options_.mute ? 1 : 0);
    activePage = this;
    Surface::setTickHook(&pageTick);
    present();
    return true;
  }

  void close() override {
    if (activePage != this) return;
    Surface::setTickHook(nullptr);
    activePage = nullptr;
  }

  bool keyWaiting() override {
    if (fill()) return true;
    present();
    sleepWaiting();
    return fill();
  }

  int nextKey() override {
    while (!fill()) {
      present();
      sleepWaiting();
    }
    return takeKey();
  }

  void present() override {
    takeViewerCommands();
    showPicture();
  }

  // Called by the Surface every few hundred drawing operations: once per frame the
  // newest picture goes to the canvas. The page gets its turn when the step ends, so
  // that no drawing routine is ever suspended, and none needs the suspension's
  // bookkeeping (a fifth of the drawing's time).
  void tick() override {
    if (emscripten_get_now() - lastShown_ < kFrameMilliseconds) return;
    showPicture();
    turnDue_ = true;
  }

  void stepShown() override {
    if (!turnDue_) return;
    turnDue_ = false;
    pageTurn();
    takeViewerCommands();
  }

  // The newest picture to the canvas, when it changed: the rows from the first to the last
  // that differ from the one shown (every row at a new size).
  void showPicture() {
    lastShown_ = emscripten_get_now();
    int width = 0;
    int height = 0;
    renderVisibleScreen(frame_, width, height);
    const auto rowBytes = static_cast<std::size_t>(width);
    const auto row = [rowBytes](int y) { return static_cast<std::size_t>(y) * rowBytes; };
    const auto rowDiffers = [&](int y) { return std::memcmp(frame_ + row(y), shown_ + row(y), rowBytes) != 0; };
    int first = 0;
    int last = height - 1;
    if (width == shownWidth_ && height == shownHeight_) {
      while (first < height && !rowDiffers(first)) ++first;
      if (first == height) return;
      while (!rowDiffers(last)) --last;
    }
    std::memcpy(shown_ + row(first), frame_ + row(first), row(last + 1) - row(first));
    shownWidth_ = width;
    shownHeight_ = height;
    pageShow(shown_, width, height, first, last - first + 1);
  }

  // Paused, the program waits for the watcher's next command (or a key) with no timer.
  void pause(int milliseconds) override {
    present();
    if (animationPaused()) {
      pageWaitForInput(kUntilInput);
      takeViewerCommands();
    } else {
      emscripten_sleep(static_cast<unsigned>(milliseconds > 0 ? milliseconds : 0));
    }
    turnDue_ = false;  // the page had it
  }

  void bell() override { pageBell(); }

  // The run-time error in the same box as the window's, drawn into the canvas over the
  // last picture. The program then ends; the page keeps the box until Return, Escape or
  // its OK, and shows the end after it. Nothing on the way to a run-time error waits, so
  // the routines that may meet one carry none of the suspension's bookkeeping.
  void showEndMessage(const char* message) override {
    Surface::setTickHook(nullptr);  // nothing is drawn any more but the box
    // The report alone: a hint after it names the desktop's way to the examples, which
    // the page offers in its own chooser.
    const std::string report(message, std::strcspn(message, "\n"));
    int width = 0;
    int height = 0;
    composeEndMessage(frame_, width, height, options_.programName, report.c_str());
    pageShow(frame_, width, height, 0, height);
    pageEndMessage(report.c_str());
  }

 private:
  int takeKey() {
    const int key = pending_[0];
    pending_[0] = pending_[1];
    --pendingCount_;
    return key;
  }

  // Takes the page's queued input until a key for the program is pending; false when
  // nothing is left.
  bool fill() {
    while (pendingCount_ == 0) {
      char code[32] = {};
      int flags = 0;
      const int input = pageNextInput(code, sizeof code, &flags);
      if (input < 0) return false;
      if (input < kPageKeyEvent) {
        pending_[pendingCount_++] = static_cast<unsigned char>(input);
        continue;
      }
      KeyBytes key = translateKeyCode(code, (flags & 1) != 0);
      if (key.length == 0 && (flags >> 8) != 0) key = controlLetter(static_cast<char>(flags >> 8));
      for (int i = 0; i < key.length; ++i) pending_[pendingCount_++] = key.bytes[i];
    }
    return true;
  }

  // The commands of the one who watches, as the window's keys F5 to F9; the title tells
  // the result, and is sent only when it changes.
  void takeViewerCommands() {
    for (int command = pageNextViewerCommand(); command >= 0; command = pageNextViewerCommand()) {
      if (command < kViewerCommandCount) applyViewerCommand(static_cast<ViewerCommand>(command));
    }
    WindowTitle shown;
    shown.programName = options_.programName;
    shown.progress = &runProgress();
    shown.delay = animationDelay();
    shown.paused = animationPaused();
    shown.waiting = waiting_;
    shown.withCycle = true;  // the live line says it
    char title[sizeof title_];
    composeWindowTitle(shown, title, sizeof title);
    if (std::strcmp(title, title_) == 0) return;
    std::memcpy(title_, title, sizeof title_);
    pageTitle(title_);
  }

  // A key wait with nothing queued: the page may see that the program waits, and reads
  // what the screen says and the parameters set when they have changed.
  void sleepWaiting() {
    std::string words = screenWords();
    const bool graphics = inGraphicsMode();
    if (words != words_ || graphics != wordsInGraphics_) {
      words_ = std::move(words);
      wordsInGraphics_ = graphics;
      pageWords(words_.c_str(), graphics ? 1 : 0);
    }
    if (parameterSettings() != settings_) {
      settings_ = parameterSettings();
      pageSettings(settings_.c_str());
    }
    pageWaiting(1);
    waiting_ = true;
    takeViewerCommands();
    pageWaitForInput(kUntilInput);
    waiting_ = false;
    pageWaiting(0);
    turnDue_ = false;
  }

  BackendOptions options_;
  double lastShown_ = 0;  // when the canvas was last given the picture
  bool turnDue_ = false;  // a frame went to the canvas: the page's turn at the step's end
  unsigned char pending_[2] = {};  // the bytes of the key being read
  int pendingCount_ = 0;
  // The picture being made and the one the canvas shows, as colour numbers.
  unsigned char frame_[kScreenWidth * kScreenHeight] = {};
  unsigned char shown_[kScreenWidth * kScreenHeight] = {};
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  char title_[160] = {};
  bool waiting_ = false;  // at a key wait: the title says so
  std::string words_;  // what the page was last told the screen says
  std::string settings_;  // and the parameters set
  bool wordsInGraphics_ = false;
};

void pageTick() {
  if (activePage != nullptr) activePage->tick();
}

}  // namespace

std::unique_ptr<Backend> makePageBackend(const BackendOptions& options) {
  return std::make_unique<WebBackend>(options);
}
