// Fuzz target: any bytes as an image for --import. decodePng either refuses them with a
// reason or gives an image of 1 to kLargestImageSide pixels a side with all its bytes; a
// pattern made of it turns on no cell at threshold 0, keeps every cell it turned on when
// the threshold rises, and --invert gives exactly the other cells; at the automatic
// threshold too, and the trimmed image (the ink's box in a square, beyond the image's
// edges) is made without a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/pattern_images.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startHarness("png_reader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  RgbaImage image;
  std::string reason;
  if (!decodePng(bytes, image, reason)) {
    FUZZ_CHECK(!reason.empty(), "a refused image without a reason");
    return 0;
  }
  FUZZ_CHECK(image.width >= 1 && image.width <= kLargestImageSide && image.height >= 1 &&
                 image.height <= kLargestImageSide,
             "an image of %d x %d pixels", image.width, image.height);
  FUZZ_CHECK(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4,
             "%zu bytes for %d x %d pixels", image.pixels.size(), image.width, image.height);
  FUZZ_CHECK(patternOfImage(image, 0, false) == Pattern{}, "a cell on at threshold 0");
  Pattern before = Pattern{};
  for (const int threshold : {1, 64, 128, 200, 255}) {
    const Pattern pattern = patternOfImage(image, threshold, false);
    const Pattern inverted = patternOfImage(image, threshold, true);
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        FUZZ_CHECK(!before.on[row][column] || pattern.on[row][column],
                   "cell %d,%d turned off when the threshold rose to %d", row + 1, column + 1,
                   threshold);
        FUZZ_CHECK(inverted.on[row][column] != pattern.on[row][column],
                   "cell %d,%d the same with --invert at threshold %d", row + 1, column + 1,
                   threshold);
      }
    }
    before = pattern;
  }
  // --invert reads a picture as its negative: light ink on dark paper.
  RgbaImage opaque = image, negative = image;
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    opaque.pixels[at + 3] = negative.pixels[at + 3] = 255;
    for (int channel = 0; channel < 3; ++channel) negative.pixels[at + channel] = 255 - image.pixels[at + channel];
  }
  FUZZ_CHECK(patternOfImage(opaque, ImportRule{ImportRule::kAutomaticThreshold, false, false}) ==
                 patternOfImage(negative, ImportRule{ImportRule::kAutomaticThreshold, false, true}),
             "the automatic pattern of the negative with --invert differs");
  for (const bool invert : {false, true}) {
    for (const int threshold : {ImportRule::kAutomaticThreshold, 0, 128, 255}) {
      patternOfImage(image, ImportRule{threshold, true, invert});
    }
  }
  return 0;
}
