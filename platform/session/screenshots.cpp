// Pictures of the visible screen (visible_screen.cpp), saved as indexed PNG files
// (indexed_png.cpp) each time the program waits for a key on a screen that changed. Every
// buffer is static, so a picture taken during a Run allocates nothing.
#include "platform/session/screenshots.h"

#include <errno.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/picture/graphics.h"
#include "platform/picture/text_screen.h"
#include "platform/picture/visible_screen.h"
#include "platform/session/gif_recording.h"
#include "platform/session/indexed_png.h"
#include "platform/system/file_rules.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/text_file.h"
#include "platform/system/ways_out.h"

namespace {

constexpr int kPixels = kScreenWidth * kScreenHeight;

// ---------------------------------------------------------------------------------------
// What was on the screen at the last look, and the last picture saved.

struct Pictures {
  std::string directory;
  std::string path;  // capacity reserved when the directory is set: no allocation later
  int number = 0;    // of the last picture saved
  bool looked = false;
  bool lookedAtGraphics = false;
  std::uint64_t lookedDrawCount = 0;
  TextCell lookedCells[kTextRows][kTextColumns];
  unsigned char current[kPixels];
  unsigned char last[kPixels];
  int lastWidth = 0, lastHeight = 0;
};

Pictures& pictures() {
  static Pictures shots;
  return shots;
}

bool sameTextCells(const Pictures& shots, const TextScreen& screen) {
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextColumns; ++c) {
      const TextCell& now = screen.cell(c, r);
      const TextCell& then = shots.lookedCells[r - 1][c - 1];
      if (now.character != then.character || now.colour != then.colour) return false;
    }
  }
  return true;
}

void rememberTextCells(Pictures& shots, const TextScreen& screen) {
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextColumns; ++c) shots.lookedCells[r - 1][c - 1] = screen.cell(c, r);
  }
}

}  // namespace

void setScreenshotDirectory(const std::string& directory) {
  Pictures& shots = pictures();
  shots.directory = directory;
  // "shots/" and "shots" name the same pictures.
  while (shots.directory.size() > 1 && shots.directory.back() == '/') shots.directory.pop_back();
  shots.path = shots.directory;
  shots.path.reserve(shots.directory.size() + 32);
  shots.number = 0;
  shots.looked = false;
  shots.lastWidth = shots.lastHeight = 0;
  if (shots.directory.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(shots.directory, error);
  if (error || !std::filesystem::is_directory(shots.directory, error)) {
    // A folder that is missing on the way is a path not found, as is a name taken by a
    // file; a refused one says why.
    const int number = !error || error.value() == ENOENT
                           ? kPathNotFound
                           : fileErrorNumber(error.value(), kPathNotFound);
    static char location[4096 + 96];
    std::snprintf(location, sizeof location, "creating screenshot directory %s (%s)",
                  shots.directory.c_str(), runtimeErrorName(number));
    ioErrorStop(number, location);
  }
}

void noteKeyWait() {
  Pictures& shots = pictures();
  if (shots.directory.empty() && !gifRecording()) return;
  // The quick look: a program polling for a key calls this very often, and nothing was
  // drawn on the surface (or written on the text screen) since the last look.
  const bool graphics = inGraphicsMode();
  const Surface& surface = screenSurface();
  const TextScreen& screen = textScreen();
  if (shots.looked && graphics == shots.lookedAtGraphics) {
    if (graphics ? surface.drawCount() == shots.lookedDrawCount : sameTextCells(shots, screen)) {
      return;
    }
  }
  shots.looked = true;
  shots.lookedAtGraphics = graphics;
  shots.lookedDrawCount = surface.drawCount();
  rememberTextCells(shots, screen);

  // Something was drawn; a picture only if the pixels differ from the last one.
  int width = 0, height = 0;
  renderVisibleScreen(shots.current, width, height);
  gifKeyWait(shots.current, width, height);
  if (shots.directory.empty()) return;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (width == shots.lastWidth && height == shots.lastHeight &&
      std::memcmp(shots.current, shots.last, bytes) == 0) {
    return;
  }
  const int number = shots.number + 1;
  char name[32];
  std::snprintf(name, sizeof name, "/%04d.png", number);
  shots.path.assign(shots.directory);
  shots.path.append(name);
  // A name taken by another kind of file, or one of the Run's files, stays as it is.
  if (const std::string refused = refusedOutput(shots.path, OutputKind::kPng); !refused.empty()) {
    std::fprintf(stderr, "%s: %s\n", programName(), refused.c_str());
    stopProgram(1);
  }
  if (!writeIndexedPng(shots.path, shots.current, width, height)) {
    static char location[4096 + 64];
    std::snprintf(location, sizeof location, "writing screenshot %s", shots.path.c_str());
    ioErrorStop(kDiskWriteError, location);
  }
  shots.number = number;
  std::memcpy(shots.last, shots.current, bytes);
  shots.lastWidth = width;
  shots.lastHeight = height;
}
