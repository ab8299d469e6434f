// Support for the tests of the command level and the training screen: keys from a string
// with a picture of the surface each time the program asks for one, a count of the bells,
// and checks of texts and regions at screen coordinates.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/surface.h"

using Picture = std::vector<std::uint8_t>;  // 640 x 480 colour numbers, row by row

inline Picture takePicture() {
  Picture picture(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  const Surface& surface = screenSurface();
  for (int y = 0; y < kScreenHeight; ++y) {
    std::memcpy(&picture[static_cast<std::size_t>(y) * kScreenWidth], surface.row(y), kScreenWidth);
  }
  return picture;
}

inline int pictureAt(const Picture& picture, int x, int y) {
  return picture[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

class KeyScript final : public Backend {
 public:
  explicit KeyScript(std::string keys) : keys_(std::move(keys)) {}

  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override { return true; }  // a key, or the end of the script
  int nextKey() override {
    asked_.push_back({takePicture(), bells_});
    if (next_ >= keys_.size()) return -1;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void present() override {}
  void bell() override { ++bells_; }

  int bells() const { return bells_; }
  std::size_t keysLeft() const { return keys_.size() - next_; }
  int keysAsked() const { return static_cast<int>(asked_.size()); }
  // The screen, and the bells rung so far, when key n (from 0) was asked for.
  const Picture& pictureAtKey(int n) const { return asked_.at(static_cast<std::size_t>(n)).first; }
  int bellsAtKey(int n) const { return asked_.at(static_cast<std::size_t>(n)).second; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  int bells_ = 0;
  std::vector<std::pair<Picture, int>> asked_;
};

// Installs a key script as the backend and returns it for inspection.
inline KeyScript& installKeys(std::string keys) {
  auto script = std::make_unique<KeyScript>(std::move(keys));
  KeyScript& keep = *script;
  installBackend(std::move(script));
  return keep;
}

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
