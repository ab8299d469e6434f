#include "app/ink_map.h"

#include <algorithm>

namespace {

constexpr int kBlocks = 16;                 // blocks across and down
constexpr std::int64_t kLevel = 1000;       // one level of light, in thousandths
constexpr std::int64_t kWhite = 255 * kLevel;
constexpr std::int64_t kInkCovered = 12 * kLevel;  // a block this much below the plane
constexpr int kFraction = 16;               // bits after the point of the plane's terms

// Light in thousandths of a level; with `invert` a light pixel is dark.
std::int64_t lightAt(const RgbaImage& image, std::size_t pixel, bool invert) {
  const std::int64_t light = static_cast<std::int64_t>(scaledLuminance(&image.pixels[pixel * 4]) / 255);
  return invert ? kWhite - light : light;
}

// A block's median light, at its centre; coordinates in half pixels, so that centres are
// whole numbers.
struct Sample {
  std::int64_t x = 0, y = 0, light = 0;
};

std::vector<Sample> blockMedians(const RgbaImage& image, bool invert) {
  const int across = std::min(kBlocks, image.width), down = std::min(kBlocks, image.height);
  std::vector<Sample> samples;
  std::vector<std::int64_t> lights;
  for (int row = 0; row < down; ++row) {
    const int top = row * image.height / down, bottom = (row + 1) * image.height / down;
    for (int column = 0; column < across; ++column) {
      const int left = column * image.width / across, right = (column + 1) * image.width / across;
      lights.clear();
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          lights.push_back(lightAt(image, static_cast<std::size_t>(y) * image.width + x, invert));
        }
      }
      const auto middle = lights.begin() + static_cast<std::ptrdiff_t>(lights.size() / 2);
      std::nth_element(lights.begin(), middle, lights.end());
      samples.push_back({left + right, top + bottom, *middle});
    }
  }
  return samples;
}

// light = (base + perX * x + perY * y) >> kFraction, x and y in half pixels, kept within
// the lights it was fitted to.
struct Plane {
  std::int64_t base = 0, perX = 0, perY = 0, least = 0, most = kWhite;
  std::int64_t at(std::int64_t x, std::int64_t y) const {
    return std::clamp((base + perX * x + perY * y) >> kFraction, least, most);
  }
};

// Least squares in exact integers: the normal equations solved by Cramer's rule; a level
// plane when the samples lie on one line.
__extension__ typedef __int128 Wide;  // the normal equations' products need 100 bits

Plane fittedPlane(const std::vector<Sample>& samples) {
  Wide n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sv = 0, sxv = 0, syv = 0;
  for (const Sample& s : samples) {
    n += 1;
    sx += s.x;
    sy += s.y;
    sxx += Wide{s.x} * s.x;
    sxy += Wide{s.x} * s.y;
    syy += Wide{s.y} * s.y;
    sv += s.light;
    sxv += Wide{s.x} * s.light;
    syv += Wide{s.y} * s.light;
  }
  auto determinant = [](Wide a, Wide b, Wide c, Wide d, Wide e, Wide f, Wide g, Wide h, Wide i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const Wide det = determinant(n, sx, sy, sx, sxx, sxy, sy, sxy, syy);
  Plane plane;
  const auto [least, most] = std::minmax_element(samples.begin(), samples.end(),
      [](const Sample& a, const Sample& b) { return a.light < b.light; });
  plane.least = least->light;
  plane.most = most->light;
  if (det == 0) {
    plane.base = static_cast<std::int64_t>((sv << kFraction) / n);
    return plane;
  }
  const Wide base = determinant(sv, sx, sy, sxv, sxx, sxy, syv, sxy, syy);
  const Wide perX = determinant(n, sv, sy, sx, sxv, sxy, sy, syv, syy);
  const Wide perY = determinant(n, sx, sv, sx, sxx, sxv, sy, sxy, syv);
  plane.base = static_cast<std::int64_t>((base << kFraction) / det);
  plane.perX = static_cast<std::int64_t>((perX << kFraction) / det);
  plane.perY = static_cast<std::int64_t>((perY << kFraction) / det);
  return plane;
}

// Fitted again without the blocks far below it until none is left out: the paper's light.
Plane paperLight(std::vector<Sample> samples) {
  Plane plane = fittedPlane(samples);
  for (;;) {
    const auto below = [&](const Sample& s) { return s.light < plane.at(s.x, s.y) - kInkCovered; };
    const auto kept = std::remove_if(samples.begin(), samples.end(), below);
    if (kept == samples.end()) return plane;
    samples.erase(kept, samples.end());
    plane = fittedPlane(samples);
  }
}

}  // namespace

InkMap inkMapOf(const RgbaImage& image, bool invert) {
  InkMap map;
  map.width = image.width;
  map.height = image.height;
  map.darkness.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (map.darkness.empty()) return map;
  const Plane paper = paperLight(blockMedians(image, invert));
  constexpr std::int64_t kDarkest = 255 * InkMap::kLevel;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * image.width + x;
      const std::int64_t light = paper.at(2 * x + 1, 2 * y + 1);
      const std::int64_t lacking = light - lightAt(image, pixel, invert);
      if (light < kLevel || lacking <= 0) continue;
      map.darkness[pixel] = static_cast<std::uint16_t>(std::min(lacking * kDarkest / light, kDarkest));
    }
  }
  return map;
}
