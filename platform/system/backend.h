// Backend: what shows the screen and supplies the keys. The headless ones
// (headless_backend.cpp) read key bytes from standard input or a batch script; the hosts
// (platform/hosts/) show the surface or the text screen in a window or a page.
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
  // Called every few hundred drawing operations while the program computes. It may only
  // take note of what happened (a close button): the program acts on it at its next key
  // read, key poll or shown step, never inside a drawing call.
  virtual void tick() {}
  // The networks have shown a step: where the program may end if the window was closed.
  virtual void stepShown() {}
  virtual void bell() = 0;
  // Waits about `milliseconds`, still taking keys and window events.
  virtual void pause(int milliseconds);
  // The program ends with this message: a window shows it until a key or the close
  // button (nothing elsewhere; the terminal gets the message as always).
  virtual void showEndMessage(const char* /*message*/) {}
};

// The backend in use, installed once at start.
void installBackend(std::unique_ptr<Backend> backend);
Backend& backend();

// The headless backends: nothing is shown. Keys are the bytes of standard input.
std::unique_ptr<Backend> makeHeadlessBackend();
// Headless with the keys of a batch run: Run, a key at every wait, then STOP.
std::unique_ptr<Backend> makeBatchBackend();
