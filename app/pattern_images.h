// Images and patterns: PNG images scaled to 8 x 8 by area and made into patterns, and a
// pattern file drawn as one picture, a sheet of numbered grids in the program's palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/pattern_files.h"

// An image as 8-bit RGBA rows. Sides up to kLargestImageSide.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};
constexpr int kLargestImageSide = 4096;

// Decodes PNG bytes; false with the reason when they are not a whole PNG image.
bool decodePng(const std::vector<std::uint8_t>& bytes, RgbaImage& image, std::string& reason);

// One pattern from an image: each cell the area-weighted mean of the luminance
// 0.299 R + 0.587 G + 0.114 B of the pixels it covers, a transparent pixel counting as
// white, on when below `threshold` (0..255), the other way round when `invert`.
Pattern patternOfImage(const RgbaImage& image, int threshold, bool invert);

// --import IMAGE...: every image decoded first, then the patterns on standard output;
// a refused image is named on standard error, with nothing on standard output.
int runImport(const std::vector<std::string>& images, int threshold, bool invert);

// The sheet: eight grids across, as many rows as the patterns need, as colour numbers.
struct SheetPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
SheetPicture drawPatternSheet(const PatternList& patterns);
// --export FILE OUT.png.
int runExport(const char* file, const std::vector<std::string>& outputs);
