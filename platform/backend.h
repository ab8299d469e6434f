// Backend: what shows the screen and supplies the keys. Headless reads key bytes from
// standard input; the window backend (window_backend.cpp, the only user of SDL) shows the
// surface or the text screen and translates key presses.
#pragma once

#include <memory>
#include <string>

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the display; on failure returns false with the reason in `error`.
  virtual bool open(std::string& error) = 0;
  virtual void close() = 0;
  // True when a key (or the end of the key input) waits; pumps events, never blocks long.
  virtual bool keyWaiting() = 0;
  // The next key byte, waiting for it; -1 when the key input has ended.
  virtual int nextKey() = 0;
  // Shows what changed (called when the program waits and at most once per frame).
  virtual void present() = 0;
  // Called every few hundred drawing operations while the program computes.
  virtual void tick() {}
  virtual void bell() = 0;
  // Waits about `milliseconds`, still taking keys and window events.
  virtual void pause(int milliseconds);
  // The program ends with this message: a window shows it until a key or the close
  // button (nothing elsewhere; the terminal gets the message as always).
  virtual void showEndMessage(const char* /*message*/) {}
};

struct BackendOptions {
  int scale = 0;  // 0: the largest whole factor that fits the display
  bool fullscreen = false;
  bool mute = false;
  int delay = 0;  // milliseconds of pause after every step the networks show (--delay)
  const char* programName = "zorvane";  // the start of the window title
};

std::unique_ptr<Backend> makeHeadlessBackend();
// Headless with the keys of a batch run: Run, a key at every wait, then STOP.
std::unique_ptr<Backend> makeBatchBackend();
std::unique_ptr<Backend> makeWindowBackend(const BackendOptions& options);
// A window that cannot be opened: open fails with `reason`.
std::unique_ptr<Backend> makeNoWindowBackend(std::string reason);

// --batch: the keys come from the batch backend; STOP then reports whether the Run
// completed.
void setBatchMode(bool on);
bool batchMode();

// --delay: the networks' display pauses this long after each cycle of Network 1 and each
// step of Network 2, so that a Run can be watched; 0 runs at full speed.
void setAnimationDelay(int milliseconds);
int animationDelay();
// The next delay of the window's speed keys, slower (+1) or faster (-1), from 0 to 1000.
int nextAnimationDelay(int milliseconds, int direction);
// Paused, the display stops after the step just drawn until it is resumed or stepped.
void setAnimationPaused(bool paused);
bool animationPaused();
void stepAnimation();  // while paused: one more step
// Shows the step just drawn and pauses (nothing when the delay is 0 and not paused).
void animationStep();

// The backend in use, installed once at start.
void installBackend(std::unique_ptr<Backend> backend);
Backend& backend();

// Screenshots: when a directory is set, each wait for a key whose screen differs from
// the last picture saves DIR/0001.png, DIR/0002.png, ...
void setScreenshotDirectory(const std::string& directory);
// Called by keyPressed and readKey when the program starts to wait.
void noteKeyWait();
// The visible screen as colour numbers: the surface in graphics mode (640 x 480), the
// text screen rendered in the font otherwise (640 x 400). Returns width and height.
void renderVisibleScreen(unsigned char* pixels /* 640 * 480 */, int& width, int& height);
// Writes an indexed PNG of colour numbers with the standard palette; false on failure.
bool writeIndexedPng(const std::string& path, const unsigned char* pixels, int width,
                     int height);

// The folder of the running program, with a slash at its end; empty if unknown. What
// comes with the program (the window module, the examples) is found from there, never
// from the environment.
std::string programFolder();

// The standard 16-colour palette, as 0xRRGGBB.
extern const unsigned int kPalette[16];
