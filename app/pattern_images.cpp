#include "app/pattern_images.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/replaced_file.h"
#include "platform/picture/graphics.h"
#include "platform/session/indexed_png.h"
#include "platform/system/console.h"
#include "platform/system/file_rules.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

constexpr int kBlack = 0, kYellow = 14;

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
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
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

// Luminance in thousandths of a level, times 255 so that alpha over white stays exact:
// 299 R + 587 G + 114 B of the pixel laid over white, scaled by 255.
std::uint64_t scaledLuminance(const std::uint8_t* rgba) {
  const std::uint64_t alpha = rgba[3];
  const std::uint64_t white = 255 * (255 - alpha);
  return 299 * (rgba[0] * alpha + white) + 587 * (rgba[1] * alpha + white) +
         114 * (rgba[2] * alpha + white);
}

// The overlap of pixel p (spanning [8p, 8p + 8)) with cell c (spanning [cS, cS + S)), in
// units of an eighth of a pixel, for an image side S.
std::uint64_t overlap(int pixel, int cell, int side) {
  const long long low = std::max<long long>(8LL * pixel, 1LL * cell * side);
  const long long high = std::min<long long>(8LL * pixel + 8, 1LL * (cell + 1) * side);
  return high > low ? static_cast<std::uint64_t>(high - low) : 0;
}

}  // namespace

namespace {

constexpr std::uint64_t kLevel = 1000 * 255;  // one level of luminance, scaled
constexpr std::uint64_t kWhite = 255 * kLevel;

// The part of the image a pattern is made of: `width` x `height` pixels from (left, top),
// which may reach beyond the image, where every pixel is paper.
struct Region {
  long long left = 0, top = 0, width = 0, height = 0;
  std::uint64_t paper = kWhite;
};

std::uint64_t luminanceAt(const RgbaImage& image, const Region& region, long long x, long long y) {
  x += region.left;
  y += region.top;
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return region.paper;
  return scaledLuminance(&image.pixels[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4]);
}

// Each cell's luminance summed over the area it covers; every cell covers
// region.width x region.height units, so the sums compare as means do.
using CellSums = std::array<std::array<std::uint64_t, 8>, 8>;

CellSums cellSums(const RgbaImage& image, const Region& region) {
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
          sum += weight * luminanceAt(image, region, x, y);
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

// The bounding box of the ink, centred in a square; the whole image when it has no ink.
Region inkSquare(const RgbaImage& image, int level, bool invert) {
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int here = pixelLevel(&image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4]);
      if ((here < level) == invert) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  Region region;
  region.paper = invert ? 0 : kWhite;
  if (right < 0) {
    region.width = image.width;
    region.height = image.height;
    return region;
  }
  const long long width = right - left + 1, height = bottom - top + 1;
  const long long side = std::max(width, height);
  region.left = left - (side - width) / 2;
  region.top = top - (side - height) / 2;
  region.width = region.height = side;
  return region;
}

// The cells' means parted by Otsu's rule: the split of the sorted means with the largest
// between-class variance, at the middle of its gap.
double otsuCellMean(const std::array<double, 64>& means) {
  std::array<double, 64> sorted = means;
  std::sort(sorted.begin(), sorted.end());
  constexpr double kLeastContrast = 16;
  if (sorted[63] - sorted[0] < kLeastContrast) return 128;
  double total = 0;
  for (const double mean : sorted) total += mean;
  double below = 0, best = -1, middle = 128;
  for (int count = 1; count < 64; ++count) {
    below += sorted[count - 1];
    if (sorted[count] == sorted[count - 1]) continue;
    const double darkMean = below / count, lightMean = (total - below) / (64 - count);
    const double variance = static_cast<double>(count) * (64 - count) * (lightMean - darkMean) * (lightMean - darkMean);
    if (variance > best) {
      best = variance;
      middle = (sorted[count - 1] + sorted[count]) / 2;
    }
  }
  return middle;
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
  const bool automatic = rule.threshold == ImportRule::kAutomaticThreshold;
  int inkLevel = rule.threshold;
  if (automatic && rule.trim) {
    std::vector<std::uint64_t> histogram(256, 0);
    for (std::size_t at = 0; at + 3 < image.pixels.size(); at += 4) ++histogram[pixelLevel(&image.pixels[at])];
    inkLevel = otsuLevel(histogram);
  }
  Region region;
  if (rule.trim) {
    region = inkSquare(image, inkLevel, rule.invert);
  } else {
    region.width = image.width;
    region.height = image.height;
  }
  const CellSums sums = cellSums(image, region);
  const double units = static_cast<double>(region.width) * static_cast<double>(region.height);
  std::array<double, 64> means{};
  for (int cell = 0; cell < 64; ++cell) {
    means[cell] = static_cast<double>(sums[cell / 8][cell % 8]) / units / static_cast<double>(kLevel);
  }
  const double parting = automatic ? otsuCellMean(means) : 0;
  // A cell is on when its mean luminance is below the threshold, compared without
  // division for a given number.
  const std::uint64_t limit = static_cast<std::uint64_t>(automatic ? 0 : rule.threshold) * kLevel *
                              static_cast<std::uint64_t>(region.width) *
                              static_cast<std::uint64_t>(region.height);
  Pattern pattern;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const bool dark = automatic ? means[row * 8 + column] < parting : sums[row][column] < limit;
      pattern.on[row][column] = dark != rule.invert;
    }
  }
  return pattern;
}

Pattern patternOfImage(const RgbaImage& image, int threshold, bool invert) {
  return patternOfImage(image, ImportRule{threshold, false, invert});
}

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
