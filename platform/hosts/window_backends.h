// The hosts' backends and the settings of a window. Each build has the ones its host
// offers: the window module and its loader, the page, or none.
#pragma once

#include <memory>
#include <string>

#include "platform/system/backend.h"

struct BackendOptions {
  int scale = 0;  // 0: the largest whole factor that fits the display
  bool fullscreen = false;
  bool mute = false;
  int delay = 0;  // milliseconds of pause after every step the networks show (--delay)
  const char* programName = "zorvane";  // the start of the window title
};

// The SDL window (inside the window module).
std::unique_ptr<Backend> makeSdlWindowBackend(const BackendOptions& options);
// The window module loaded beside the program, and its SDL window; a window that cannot
// be opened when the module is missing or cannot be loaded.
std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options);
// The page of the browser build.
std::unique_ptr<Backend> makePageBackend(const BackendOptions& options);
// A window that cannot be opened: open fails with `reason`.
std::unique_ptr<Backend> makeNoWindowBackend(std::string reason);
