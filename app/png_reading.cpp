// PNG images read by libpng, for --import.
#include <png.h>

#include <cstring>
#include <string>

#include "app/pattern_images.h"

bool decodePng(const std::vector<std::uint8_t>& bytes, RgbaImage& image, std::string& reason) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    reason = "not a PNG image";
    return false;
  }
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    reason = std::string("a damaged or truncated PNG image (") + png.message + ")";
    return false;
  }
  if (png.width > kLargestImageSide || png.height > kLargestImageSide) {
    reason = std::to_string(png.width) + " x " + std::to_string(png.height) +
             " pixels, more than " + std::to_string(kLargestImageSide) + " on a side";
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    reason = std::string("a damaged or truncated PNG image (") + png.message + ")";
    png_image_free(&png);
    return false;
  }
  return true;
}
