#include "app/ink_map.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kBlocks = 16;                 // blocks across and down
constexpr std::int64_t kLevel = 1000;       // one level of light, in thousandths
constexpr std::int64_t kWhite = 255 * kLevel;
constexpr std::int64_t kInkCovered = 12 * kLevel;  // a block this much below the paper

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

// The paper's light as a surface of the second degree in x and y (lighting that falls off
// across the picture or towards its corners), kept within the lights it was fitted to.
struct Surface {
  static constexpr int kTerms = 6;  // 1, u, v, u², uv, v² of u, v from -1 to 1 across the picture
  std::array<double, kTerms> terms{};
  double halfWidth = 1, halfHeight = 1;
  std::int64_t least = 0, most = kWhite;
  static std::array<double, kTerms> basis(double u, double v) { return {1, u, v, u * u, u * v, v * v}; }
  std::array<double, kTerms> basisAt(std::int64_t x, std::int64_t y) const {
    return basis(static_cast<double>(x) / halfWidth - 1, static_cast<double>(y) / halfHeight - 1);
  }
  std::int64_t at(std::int64_t x, std::int64_t y) const {
    const std::array<double, kTerms> b = basisAt(x, y);
    double light = 0;
    for (int i = 0; i < kTerms; ++i) light += terms[i] * b[i];
    return std::clamp(static_cast<std::int64_t>(std::lround(light)), least, most);
  }
};

// Least squares over the first `used` terms, by Gaussian elimination of the normal
// equations; false when the samples do not fix them (too few, or all on one line).
bool solve(const std::vector<Sample>& samples, int used, Surface& surface) {
  constexpr int kTerms = Surface::kTerms;
  double matrix[kTerms][kTerms + 1] = {};
  for (const Sample& s : samples) {
    const std::array<double, kTerms> b = surface.basisAt(s.x, s.y);
    for (int row = 0; row < used; ++row) {
      for (int column = 0; column < used; ++column) matrix[row][column] += b[row] * b[column];
      matrix[row][used] += b[row] * static_cast<double>(s.light);
    }
  }
  for (int pivot = 0; pivot < used; ++pivot) {
    int best = pivot;
    for (int row = pivot + 1; row < used; ++row) {
      if (std::fabs(matrix[row][pivot]) > std::fabs(matrix[best][pivot])) best = row;
    }
    if (std::fabs(matrix[best][pivot]) < 1e-9 * static_cast<double>(samples.size())) return false;
    std::swap(matrix[pivot], matrix[best]);
    for (int row = 0; row < used; ++row) {
      if (row == pivot) continue;
      const double factor = matrix[row][pivot] / matrix[pivot][pivot];
      for (int column = pivot; column <= used; ++column) matrix[row][column] -= factor * matrix[pivot][column];
    }
  }
  surface.terms.fill(0);
  for (int i = 0; i < used; ++i) surface.terms[i] = matrix[i][used] / matrix[i][i];
  return true;
}

// The second degree where the samples fix it, else a plane, else one light for all.
Surface fittedSurface(const std::vector<Sample>& samples, const RgbaImage& image) {
  Surface surface;
  surface.halfWidth = image.width;  // sample coordinates are in half pixels
  surface.halfHeight = image.height;
  const auto [least, most] = std::minmax_element(samples.begin(), samples.end(),
      [](const Sample& a, const Sample& b) { return a.light < b.light; });
  surface.least = least->light;
  surface.most = most->light;
  constexpr std::size_t kSamplesPerTerm = 3;
  for (const int used : {Surface::kTerms, 3}) {
    if (samples.size() >= kSamplesPerTerm * static_cast<std::size_t>(used) && solve(samples, used, surface)) return surface;
  }
  solve(samples, 1, surface);
  return surface;
}

// Fitted again without the blocks far below it until none is left out: the paper's light.
Surface paperLight(std::vector<Sample> samples, const RgbaImage& image) {
  Surface surface = fittedSurface(samples, image);
  for (;;) {
    const auto below = [&](const Sample& s) { return s.light < surface.at(s.x, s.y) - kInkCovered; };
    const auto kept = std::remove_if(samples.begin(), samples.end(), below);
    if (kept == samples.end()) return surface;
    samples.erase(kept, samples.end());
    surface = fittedSurface(samples, image);
  }
}

}  // namespace

InkMap inkMapOf(const RgbaImage& image, bool invert) {
  InkMap map;
  map.width = image.width;
  map.height = image.height;
  map.darkness.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (map.darkness.empty()) return map;
  const Surface paper = paperLight(blockMedians(image, invert), image);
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
