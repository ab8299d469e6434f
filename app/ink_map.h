// The ink of a picture for --import's automatic threshold: how much darker each pixel is
// than the paper around it, so that a letter on unevenly lit paper stands out as on white.
#pragma once

#include <cstdint>
#include <vector>

#include "app/rgba_image.h"

// Darkness in 256ths of a level: 0 for paper, 255 x 256 for black on any paper. With
// `invert` the paper is dark and the ink light.
struct InkMap {
  static constexpr int kLevel = 256;
  int width = 0, height = 0;
  std::vector<std::uint16_t> darkness;  // width * height, row by row
  int at(int x, int y) const { return darkness[static_cast<std::size_t>(y) * width + x]; }
};

// The paper's light is a surface of the second degree fitted to the median light of 16 x 16
// blocks of the picture, blocks much darker than it (covered by ink) left out; a pixel's
// darkness is the share of that light it lacks, scaled to 255 levels.
InkMap inkMapOf(const RgbaImage& image, bool invert);
