// The visible screen: the surface in graphics mode, the text screen drawn in our font
// otherwise.
#include "platform/picture/visible_screen.h"

#include <cstdint>
#include <cstring>

#include "platform/picture/font.h"
#include "platform/picture/graphics.h"
#include "platform/picture/surface.h"
#include "platform/picture/text_screen.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;                        // each glyph row drawn twice
constexpr int kTextWidth = kTextColumns * kCellWidth;  // 640
constexpr int kTextHeight = kTextRows * kCellHeight;   // 400

}  // namespace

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
