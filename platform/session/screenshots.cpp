// Pictures of the visible screen: the surface in graphics mode, the text screen drawn in
// our font otherwise, saved as indexed PNG files (indexed_png.cpp) each time the program
// waits for a key on a screen that changed. Every buffer is static, so a picture taken
// during a Run allocates nothing.
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/gif_recording.h"
#include "platform/graphics.h"
#include "platform/text_file.h"
#include "platform/text_screen.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;                        // each glyph row drawn twice
constexpr int kTextWidth = kTextColumns * kCellWidth;  // 640
constexpr int kTextHeight = kTextRows * kCellHeight;   // 400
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

void renderVisibleScreen(unsigned char* pixels, int& width, int& height) {
  if (inGraphicsMode()) {
    const Surface& surface = screenSurface();
    for (int y = 0; y < kScreenHeight; ++y) {
      std::memcpy(pixels + y * kScreenWidth, surface.row(y), kScreenWidth);
    }
    width = kScreenWidth;
    height = kScreenHeight;
    return;
  }
  // The text screen: black background, each cell's glyph in its colour; no cursor.
  const TextScreen& screen = textScreen();
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      const TextCell& cell = screen.cell(c + 1, r + 1);
      const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(cell.character));
      const unsigned char colour = static_cast<unsigned char>(cell.colour & 15);
      for (int y = 0; y < kCellHeight; ++y) {
        unsigned char* out = pixels + (r * kCellHeight + y) * kTextWidth + c * kCellWidth;
        const std::uint8_t bits = glyph[y / 2];
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80u >> x)) ? colour : 0;
      }
    }
  }
  width = kTextWidth;
  height = kTextHeight;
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
