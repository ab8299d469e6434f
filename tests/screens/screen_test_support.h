// Support for the tests of the screens and the command level: checks of texts and regions
// at screen coordinates in pictures the key script kept, and the death tests' output.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/picture/graphics.h"
#include "platform/picture/surface.h"
#include "scripted_keys.h"

// The pixels that `text` sets when drawn with its left edge at screen x and its top at y:
// a reference drawn by the surface itself on a blank screen.
class TextReference {
 public:
  TextReference(int x, int y, const char* text) : surface_(std::make_unique<Surface>()) {
    surface_->reset();
    surface_->setcolor(1);
    surface_->settextjustify(0, 2);
    surface_->outtextxy(x, y, text);
  }
  bool set(int x, int y) const { return surface_->pixel(x, y) != 0; }

 private:
  std::unique_ptr<Surface> surface_;
};

// `text` stands with its left edge at screen x and its top at y in `colour`: every pixel
// of the text is that colour, and, when background >= 0, every other pixel of its cells
// is the background. `fromX` leaves out the columns left of it (text clipped there).
inline void expectTextAt(const Picture& picture, int x, int y, const char* text, int colour,
                         int background, int fromX = 0) {
  const TextReference reference(x, y, text);
  const int width = 8 * static_cast<int>(std::strlen(text));
  int wrong = 0;
  int drawn = 0;
  for (int py = y; py < y + 8; ++py) {
    for (int px = (x > fromX ? x : fromX); px < x + width; ++px) {
      const int actual = pictureAt(picture, px, py);
      if (reference.set(px, py)) {
        ++drawn;
        if (actual != colour) ++wrong;
      } else if (background >= 0 && actual != background) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "\"" << text << "\" at (" << x << ", " << y << ")";
  EXPECT_GT(drawn, 0) << "\"" << text << "\" draws no pixel";
}

inline void expectTextAt(int x, int y, const char* text, int colour, int background,
                         int fromX = 0) {
  expectTextAt(takePicture(), x, y, text, colour, background, fromX);
}

// Every pixel of the screen rectangle (both corners included) has `colour`.
inline int countOther(const Picture& picture, int x1, int y1, int x2, int y2, int colour) {
  int other = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) other += pictureAt(picture, x, y) != colour;
  }
  return other;
}

inline void expectRegion(const Picture& picture, int x1, int y1, int x2, int y2, int colour) {
  EXPECT_EQ(countOther(picture, x1, y1, x2, y2, colour), 0)
      << "(" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ") not all colour " << colour;
}

inline void expectRegion(int x1, int y1, int x2, int y2, int colour) {
  expectRegion(takePicture(), x1, y1, x2, y2, colour);
}

inline int screenPixel(int x, int y) { return screenSurface().pixel(x, y); }

// Death tests read what the dying program wrote to standard error; the program's last
// words go to standard output, so they are sent along there.
inline void sendStandardOutputToError() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}
