#include "app/pattern_images.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/picture/graphics.h"
#include "platform/session/indexed_png.h"
#include "platform/system/console.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/ways_out.h"

namespace {

constexpr int kBlack = 0, kYellow = 14;

// With the C library's files: the streams' locale would bring the long double formatting
// into a build whose reals must not touch that type.
bool readWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& reason) {
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) {
    reason = std::string("it cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  bytes.clear();
  std::uint8_t block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.insert(bytes.end(), block, block + got);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    reason = "it cannot be read";
    return false;
  }
  return true;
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

Pattern patternOfImage(const RgbaImage& image, int threshold, bool invert) {
  Pattern pattern;
  // A cell covers width x height units; it is on when its mean luminance is below the
  // threshold, compared without division.
  const std::uint64_t limit = static_cast<std::uint64_t>(threshold) * 1000 * 255 *
                              static_cast<std::uint64_t>(image.width) *
                              static_cast<std::uint64_t>(image.height);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      std::uint64_t sum = 0;
      const int top = row * image.height / 8, bottom = ((row + 1) * image.height + 7) / 8;
      const int left = column * image.width / 8, right = ((column + 1) * image.width + 7) / 8;
      for (int y = top; y < bottom && y < image.height; ++y) {
        const std::uint64_t high = overlap(y, row, image.height);
        for (int x = left; x < right && x < image.width; ++x) {
          const std::uint64_t weight = high * overlap(x, column, image.width);
          sum += weight * scaledLuminance(&image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4]);
        }
      }
      pattern.on[row][column] = (sum < limit) != invert;
    }
  }
  return pattern;
}

int runImport(const std::vector<std::string>& images, int threshold, bool invert) {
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
      std::fprintf(stderr, "%s: refused: %s\n", name.c_str(), reason.c_str());
      return 1;
    }
    patterns.push_back(patternOfImage(image, threshold, invert));
  }
  writePatternsToStandardOutput(patterns);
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
  const SheetPicture sheet = drawPatternSheet(readPatternFile(file));
  if (!writeIndexedPng(outputs[0], sheet.pixels.data(), sheet.width, sheet.height)) {
    ioErrorStop(kDiskWriteError, "writing " + outputs[0] + " (disk write error)");
  }
  return 0;
}
