// Images and patterns: PNG images scaled to 8 x 8 by area and made into patterns, and a
// pattern file drawn as one picture, a sheet of numbered grids in the program's palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/pattern_files.h"
#include "app/rgba_image.h"

// Decodes PNG bytes; false with the reason when they are not a whole PNG image.
bool decodePng(const std::vector<std::uint8_t>& bytes, RgbaImage& image, std::string& reason);

// One pattern from an image: each cell the area-weighted mean of the luminance of the
// pixels it covers, a transparent pixel counting as white, on when below `threshold`
// (0..255), the other way round when `invert`.
Pattern patternOfImage(const RgbaImage& image, int threshold, bool invert);

// How --import makes a pattern of an image.
struct ImportRule {
  int threshold = kAutomaticThreshold;  // 0..255, or found from the image
  bool trim = true;
  bool invert = false;
  static constexpr int kAutomaticThreshold = -1;
};
// With `trim`, the image is first cropped to the bounding box of its ink, the box centred
// in a square whose margins count as paper. A given threshold takes as ink the pixels
// darker than it (lighter with `invert`) and compares each cell's mean with it. The
// automatic one measures the ink against the paper around it (app/ink_map.h): the pixels
// at Otsu's level of that darkness are the ink, and a cell is on when it holds clearly
// more of it than the others, so that a letter on unevenly lit paper and a stroke thinner
// than a cell keep their shapes.
Pattern patternOfImage(const RgbaImage& image, const ImportRule& rule);
// Otsu's level of a histogram of 256 levels: the lower class is the levels below it.
int otsuLevel(const std::vector<std::uint64_t>& histogram);

// --import IMAGE...: every image decoded first, then the patterns on standard output
// (or in `output`); a refused image is named on standard error and nothing is written.
int runImport(const std::vector<std::string>& images, const ImportRule& rule,
              const std::string& output);

// The sheet: eight grids across, as many rows as the patterns need, as colour numbers.
struct SheetPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
SheetPicture drawPatternSheet(const PatternList& patterns);
// --export FILE OUT.png: at most kMostExportedPatterns, in bounded memory.
constexpr std::size_t kMostExportedPatterns = 4096;
int runExport(const char* file, const std::vector<std::string>& outputs);
