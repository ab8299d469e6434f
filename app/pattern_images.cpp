#include "app/pattern_images.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/ink_map.h"
#include "platform/picture/graphics.h"
#include "platform/picture/palette.h"
#include "platform/session/indexed_png.h"
#include "platform/system/console.h"
#include "platform/system/file_operations.h"
#include "platform/system/file_rules.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

// A plain file, its first bytes the PNG signature, at most kLargestPngFile bytes: a
// device, a pipe or a file of another kind is refused before it is read. With the
// system's reads: the streams' locale would bring the long double formatting into a build
// whose reals must not touch that type.
constexpr long long kLargestPngFile = 100'000'000;

bool readWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& reason) {
  const int in = openPlainFile(name, reason);
  if (in < 0) {
    if (reason.rfind("not a plain file", 0) != 0) reason = "it cannot be opened (" + reason + ")";
    return false;
  }
  struct stat status {};
  bytes.clear();
  std::uint8_t block[65536];
  bool fine = ::fstat(in, &status) == 0;
  if (fine && status.st_size > kLargestPngFile) {
    reason = "larger than the largest image read (100 MB)";
    fine = false;
  }
  while (fine) {
    const ssize_t got = readSome(in, block, sizeof block);
    if (got < 0) reason = "it cannot be read";
    if (got <= 0) break;
    bytes.insert(bytes.end(), block, block + got);
    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::size_t head = std::min(bytes.size(), sizeof kSignature);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<long>(head), kSignature)) {
      reason = "not a PNG image";
    } else if (static_cast<long long>(bytes.size()) > kLargestPngFile) {
      reason = "larger than the largest image read (100 MB)";
    }
    fine = reason.empty();
  }
  ::close(in);
  return fine && reason.empty();
}

// The overlap of pixel p (spanning [8p, 8p + 8)) with cell c (spanning [cS, cS + S)), in
// units of an eighth of a pixel, for an image side S.
std::uint64_t overlap(int pixel, int cell, int side) {
  const long long low = std::max<long long>(8LL * pixel, 1LL * cell * side);
  const long long high = std::min<long long>(8LL * pixel + 8, 1LL * (cell + 1) * side);
  return high > low ? static_cast<std::uint64_t>(high - low) : 0;
}

constexpr std::uint64_t kLevel = 1000 * 255;  // one level of luminance, scaled
constexpr std::uint64_t kWhitePaper = 255 * kLevel;
constexpr int kLeastContrast = 16;  // levels: less is paper's grain, not ink

// The part of the image a pattern is made of: `width` x `height` pixels from (left, top),
// which may reach beyond the image, where every pixel is paper.
struct Region {
  long long left = 0, top = 0, width = 0, height = 0;
  bool holds(long long x, long long y, const RgbaImage& image) const {
    x += left;
    y += top;
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
  }
  std::size_t pixel(long long x, long long y, const RgbaImage& image) const {
    return static_cast<std::size_t>(y + top) * image.width + static_cast<std::size_t>(x + left);
  }
};

Region wholeImage(const RgbaImage& image) {
  Region region;
  region.width = image.width;
  region.height = image.height;
  return region;
}

// Each cell's `value(x, y)` (of the pixel at x, y from the region's corner) summed over the
// area it covers; every cell covers region.width x region.height units, so the sums compare
// as means do.
using CellSums = std::array<std::array<std::uint64_t, 8>, 8>;

template <typename Value>
CellSums cellSums(const Region& region, Value value) {
  CellSums sums{};
  const long long width = region.width, height = region.height;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      std::uint64_t sum = 0;
      const long long top = row * height / 8, bottom = ((row + 1) * height + 7) / 8;
      const long long left = column * width / 8, right = ((column + 1) * width + 7) / 8;
      for (long long y = top; y < bottom && y < height; ++y) {
        const std::uint64_t high = overlap(static_cast<int>(y), row, static_cast<int>(height));
        for (long long x = left; x < right && x < width; ++x) {
          const std::uint64_t weight = high * overlap(static_cast<int>(x), column, static_cast<int>(width));
          sum += weight * value(x, y);
        }
      }
      sums[row][column] = sum;
    }
  }
  return sums;
}

int pixelLevel(const std::uint8_t* rgba) {
  return static_cast<int>(scaledLuminance(rgba) / kLevel);
}

// The bounding box of the pixels where `ink(pixel)` holds, centred in a square; the whole
// image when there are none.
template <typename Ink>
Region inkSquare(const RgbaImage& image, Ink ink) {
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!ink(static_cast<std::size_t>(y) * image.width + x)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return wholeImage(image);
  const long long width = right - left + 1, height = bottom - top + 1;
  const long long side = std::max(width, height);
  Region region;
  region.left = left - (side - width) / 2;
  region.top = top - (side - height) / 2;
  region.width = region.height = side;
  return region;
}

// Otsu's rule on 64 values: the split of the sorted values with the largest between-class
// variance, at the middle of its gap.
double otsuParting(std::array<double, 64> sorted) {
  std::sort(sorted.begin(), sorted.end());
  double total = 0;
  for (const double value : sorted) total += value;
  double below = 0, best = -1, middle = sorted[0];
  for (int count = 1; count < 64; ++count) {
    below += sorted[count - 1];
    if (sorted[count] == sorted[count - 1]) continue;
    const double lowMean = below / count, highMean = (total - below) / (64 - count);
    const double variance = static_cast<double>(count) * (64 - count) * (highMean - lowMean) * (highMean - lowMean);
    if (variance > best) {
      best = variance;
      middle = (sorted[count - 1] + sorted[count]) / 2;
    }
  }
  return middle;
}

// A cell is on when its mean luminance is below the threshold, compared without division.
Pattern fixedThresholdPattern(const RgbaImage& image, const ImportRule& rule) {
  const std::uint64_t paper = rule.invert ? 0 : kWhitePaper;
  const Region region = rule.trim ? inkSquare(image, [&](std::size_t pixel) {
    return (pixelLevel(&image.pixels[pixel * 4]) < rule.threshold) != rule.invert;
  }) : wholeImage(image);
  const CellSums sums = cellSums(region, [&](long long x, long long y) {
    return region.holds(x, y, image) ? scaledLuminance(&image.pixels[region.pixel(x, y, image) * 4]) : paper;
  });
  const std::uint64_t limit = static_cast<std::uint64_t>(rule.threshold) * kLevel *
                              static_cast<std::uint64_t>(region.width) *
                              static_cast<std::uint64_t>(region.height);
  Pattern pattern;
  for (int cell = 0; cell < 64; ++cell) pattern.on[cell / 8][cell % 8] = (sums[cell / 8][cell % 8] < limit) != rule.invert;
  return pattern;
}

// The ink's level: Otsu's on the darkness, and never within the paper's grain.
int inkLevel(const InkMap& map) {
  std::vector<std::uint64_t> histogram(256, 0);
  for (const std::uint16_t darkness : map.darkness) ++histogram[darkness / InkMap::kLevel];
  return std::max(otsuLevel(histogram), kLeastContrast) * InkMap::kLevel;
}

// How dark the ink is where it is whole: the median darkness of the pixels at its level.
int fullInk(const InkMap& map, int level) {
  std::vector<std::uint16_t> ink;
  for (const std::uint16_t darkness : map.darkness) {
    if (darkness >= level) ink.push_back(darkness);
  }
  const auto middle = ink.begin() + static_cast<std::ptrdiff_t>(ink.size() / 2);
  std::nth_element(ink.begin(), middle, ink.end());
  return *middle;
}

// The width of the strokes in pixels: twice the ink's area over the length of its outline
// (a stroke has two sides), at least one pixel.
double strokeWidth(const InkMap& map, int level, std::uint64_t coveredPixels) {
  auto ink = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < map.width && y < map.height && map.at(x, y) >= level;
  };
  std::uint64_t outline = 0;
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      if (!ink(x, y)) continue;
      outline += !ink(x - 1, y) + !ink(x + 1, y) + !ink(x, y - 1) + !ink(x, y + 1);
    }
  }
  return std::max(1.0, 2.0 * static_cast<double>(coveredPixels) / static_cast<double>(outline));
}

// The automatic threshold. Each pixel's darkness below its paper, a share of the ink's full
// darkness, is summed over each cell; a cell is on when it holds clearly more ink than the
// others (Otsu's parting of the 64 sums), so that a stroke thinner than a cell marks the
// cells it crosses. The sums are weighed against the ink a stroke crossing a cell would
// leave there (the stroke's width times the cell's side, at most the whole cell): when
// they all lie within a quarter of that of each other, a cell is on from a half.
Pattern automaticPattern(const RgbaImage& image, const ImportRule& rule) {
  const InkMap map = inkMapOf(image, rule.invert);
  const int level = inkLevel(map);
  Pattern pattern;
  if (std::none_of(map.darkness.begin(), map.darkness.end(), [&](std::uint16_t d) { return d >= level; })) {
    return pattern;
  }
  const Region region = rule.trim ? inkSquare(image, [&](std::size_t pixel) { return map.darkness[pixel] >= level; })
                                  : wholeImage(image);
  constexpr std::uint64_t kWhole = 256;  // a pixel covered by ink
  const std::uint64_t full = static_cast<std::uint64_t>(fullInk(map, level));
  auto covered = [&](std::uint16_t darkness) -> std::uint64_t {
    return darkness < kLeastContrast * InkMap::kLevel ? 0 : std::min(kWhole, darkness * kWhole / full);
  };
  std::uint64_t coveredPixels = 0;
  for (const std::uint16_t darkness : map.darkness) coveredPixels += covered(darkness);
  const CellSums sums = cellSums(region, [&](long long x, long long y) {
    return region.holds(x, y, image) ? covered(map.darkness[region.pixel(x, y, image)]) : 0;
  });
  // A cell's ink in pixels, against a crossing stroke's.
  const double cellArea = static_cast<double>(region.width) * static_cast<double>(region.height) / 64;
  const double crossing = std::min(strokeWidth(map, level, coveredPixels / kWhole) * std::sqrt(cellArea), cellArea);
  std::array<double, 64> ink{};
  for (int cell = 0; cell < 64; ++cell) ink[cell] = static_cast<double>(sums[cell / 8][cell % 8]) / (64 * kWhole);
  const auto [least, most] = std::minmax_element(ink.begin(), ink.end());
  const double parting = *most - *least < crossing / 4 ? crossing / 2 : otsuParting(ink);
  for (int cell = 0; cell < 64; ++cell) pattern.on[cell / 8][cell % 8] = ink[cell] > parting;
  return pattern;
}

}  // namespace

int otsuLevel(const std::vector<std::uint64_t>& histogram) {
  double total = 0, weighted = 0;
  for (int level = 0; level < 256; ++level) {
    total += static_cast<double>(histogram[level]);
    weighted += static_cast<double>(histogram[level]) * level;
  }
  double count = 0, sum = 0, best = -1;
  int first = 0, last = 0;
  for (int split = 0; split < 255; ++split) {  // the darker class: levels 0..split
    count += static_cast<double>(histogram[split]);
    sum += static_cast<double>(histogram[split]) * split;
    double variance = 0;
    if (count > 0 && count < total) {
      const double difference = sum / count - (weighted - sum) / (total - count);
      variance = count * (total - count) * difference * difference;
    }
    if (variance > best) {
      best = variance;
      first = last = split;
    } else if (variance == best) {
      last = split;
    }
  }
  return (first + last) / 2 + 1;
}

Pattern patternOfImage(const RgbaImage& image, const ImportRule& rule) {
  return rule.threshold == ImportRule::kAutomaticThreshold ? automaticPattern(image, rule)
                                                           : fixedThresholdPattern(image, rule);
}

Pattern patternOfImage(const RgbaImage& image, int threshold, bool invert) {
  return patternOfImage(image, ImportRule{threshold, false, invert});
}

namespace {

constexpr int kFewestCells = 3, kMostCells = 60;

int cellsOn(const Pattern& pattern) {
  int count = 0;
  for (const auto& row : pattern.on) count += static_cast<int>(std::count(row.begin(), row.end(), true));
  return count;
}

// A given threshold under which the pattern has between kFewestCells and kMostCells on,
// found by halving (a higher one takes more cells, fewer with `invert`); -1 when none does.
int thresholdToTry(const RgbaImage& image, ImportRule rule) {
  int low = 0, high = 255;
  while (low <= high) {
    rule.threshold = (low + high) / 2;
    const int count = cellsOn(patternOfImage(image, rule));
    if (count >= kFewestCells && count <= kMostCells) return rule.threshold;
    if ((count < kFewestCells) != rule.invert) {
      low = rule.threshold + 1;
    } else {
      high = rule.threshold - 1;
    }
  }
  return -1;
}

// An empty or a full pattern is seldom what the picture shows.
void warnOfFewOrMany(const std::string& name, const RgbaImage& image, const ImportRule& rule,
                     const Pattern& pattern) {
  const int count = cellsOn(pattern);
  if (count >= kFewestCells && count <= kMostCells) return;
  const int threshold = thresholdToTry(image, rule);
  const std::string advice = threshold < 0 ? ", and no --threshold gives it " + std::to_string(kFewestCells) +
                                                 " to " + std::to_string(kMostCells)
                                           : "; try --threshold " + std::to_string(threshold);
  std::fprintf(stderr, "warning: %s: the pattern has %d of 64 cells on%s\n", name.c_str(), count, advice.c_str());
}

}  // namespace

int runImport(const std::vector<std::string>& images, const ImportRule& rule,
              const std::string& output) {
  if (images.empty()) {
    std::fprintf(stderr, "--import needs at least one PNG image\n");
    return 2;
  }
  PatternList patterns;
  for (const std::string& name : images) {
    std::vector<std::uint8_t> bytes;
    RgbaImage image;
    std::string reason;
    if (!readWholeFile(name, bytes, reason) || !decodePng(bytes, image, reason)) {
      std::fprintf(stderr, "%s: refused: %s%s\n", name.c_str(), reason.c_str(),
                   output.empty() ? "" : "; nothing is written");
      return 1;
    }
    patterns.push_back(patternOfImage(image, rule));
    warnOfFewOrMany(name, image, rule, patterns.back());
  }
  writePatternsTo(output, patterns);
  return 0;
}

namespace {

constexpr int kAcross = 8;
constexpr int kSlotWidth = 78, kSlotHeight = 76;
constexpr int kCellSide = 7;  // a cell's inside is kCellSide - 1 pixels
constexpr int kMargin = 6;
constexpr int kRowsPerSurface = 6;

// Pattern `number` (from 1) with its number above it, in the slot at (x, y).
void drawNumberedGrid(const Pattern& pattern, int number, int x, int y) {
  const std::string label = std::to_string(number);
  setcolor(kYellow);
  settextjustify(1, 2);
  outtextxy(x + kSlotWidth / 2, y, label.c_str());
  drawPatternGrid(pattern, x + (kSlotWidth - 8 * kCellSide - 1) / 2, y + 12, kCellSide);
}

}  // namespace

SheetPicture drawPatternSheet(const PatternList& patterns) {
  const int rows = patterns.empty() ? 1 : static_cast<int>((patterns.size() + kAcross - 1) / kAcross);
  SheetPicture sheet;
  sheet.width = kScreenWidth;
  sheet.height = 2 * kMargin + rows * kSlotHeight;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kBlack);
  // Drawn a surface's worth of rows at a time, each band copied below the one before.
  Surface& surface = screenSurface();
  for (int firstRow = 0; firstRow < rows; firstRow += kRowsPerSurface) {
    setgraphmode(VGAHI);
    for (int row = firstRow; row < rows && row < firstRow + kRowsPerSurface; ++row) {
      for (int column = 0; column < kAcross; ++column) {
        const std::size_t index = static_cast<std::size_t>(row) * kAcross + column;
        if (index >= patterns.size()) break;
        drawNumberedGrid(patterns[index], static_cast<int>(index) + 1,
                         (kScreenWidth - kAcross * kSlotWidth) / 2 + column * kSlotWidth,
                         (row - firstRow) * kSlotHeight);
      }
    }
    const int bandRows = std::min(rows - firstRow, kRowsPerSurface) * kSlotHeight;
    for (int y = 0; y < bandRows; ++y) {
      std::memcpy(&sheet.pixels[static_cast<std::size_t>(kMargin + firstRow * kSlotHeight + y) * sheet.width],
                  surface.row(y), static_cast<std::size_t>(sheet.width));
    }
  }
  return sheet;
}

int runExport(const char* file, const std::vector<std::string>& outputs) {
  if (outputs.size() != 1) {
    std::fprintf(stderr, "--export needs a pattern file and one picture to write: --export FILE OUT.png\n");
    return 2;
  }
  const std::string refused = refusedPatternSource(file, true);
  if (!refused.empty()) {
    std::fprintf(stderr, "%s; no picture is written\n", refused.c_str());
    return 1;
  }
  const PatternsForPeople read = readPatternsForTool(file, kMostExportedPatterns);
  if (read.more) {
    std::fprintf(stderr, "%s holds more than %zu patterns, more than --export draws in one "
                 "picture; split the file\n", file, kMostExportedPatterns);
    return 1;
  }
  const SheetPicture sheet = drawPatternSheet(read.patterns);
  // Through a temporary file: a picture that cannot be written whole leaves none.
  ReplacedFile picture;
  std::string reason;
  bool written = picture.open(outputs[0], reason);
  if (written) {
    errno = 0;
    written = writeIndexedPng(picture.temporaryName(), sheet.pixels.data(), sheet.width, sheet.height);
    if (!written) reason = errno != 0 ? fileProblem(errno) : "disk write error";
    written = written && picture.commit(reason);
  }
  if (!written) {
    const int error = picture.lastError() != 0 ? picture.lastError() : errno;
    ioErrorStop(fileErrorNumber(error, kDiskWriteError), "writing " + outputs[0] + " (" + reason + ")");
  }
  return 0;
}
