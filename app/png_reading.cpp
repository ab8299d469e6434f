// PNG images read by libpng, for --import.
#include <png.h>

#include <cstring>
#include <string>

#include "app/pattern_images.h"

namespace {

// Whether every chunk lies within the file. libpng allocates what a chunk's length
// declares before it finds that the file ends sooner, so a few bytes could make it ask for
// gigabytes; a chunk that runs past the end is a truncated image anyway.
bool chunksFitTheFile(const std::vector<std::uint8_t>& bytes) {
  std::size_t at = 8;  // after the signature
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                                 std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    const std::size_t left = bytes.size() - at - 8;  // after the length and the type
    if (length > left || left - length < 4) return false;  // the data and its checksum
    if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) return true;
    at += 12 + std::size_t{length};
  }
  return true;  // libpng reports the missing end itself
}

}  // namespace

bool decodePng(const std::vector<std::uint8_t>& bytes, RgbaImage& image, std::string& reason) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    reason = "not a PNG image";
    return false;
  }
  if (!chunksFitTheFile(bytes)) {
    reason = "a damaged or truncated PNG image (a chunk runs past the end of the file)";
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
