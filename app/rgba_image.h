// An image as --import reads it, 8-bit RGBA rows, and the luminance of its pixels. Used by
// the PNG reading, the patterns made of images and their ink.
#pragma once

#include <cstdint>
#include <vector>

// Sides up to kLargestImageSide.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};
constexpr int kLargestImageSide = 4096;

// Luminance 0.299 R + 0.587 G + 0.114 B of a pixel laid over white, in thousandths of a
// level times 255, so that alpha stays exact.
inline std::uint64_t scaledLuminance(const std::uint8_t* rgba) {
  const std::uint64_t alpha = rgba[3];
  const std::uint64_t white = 255 * (255 - alpha);
  return 299 * (rgba[0] * alpha + white) + 587 * (rgba[1] * alpha + white) +
         114 * (rgba[2] * alpha + white);
}
