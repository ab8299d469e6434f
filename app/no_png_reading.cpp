// decodePng for a build without libpng (the browser's): --import refuses every image,
// naming why.
#include "app/pattern_images.h"

bool decodePng(const std::vector<std::uint8_t>&, RgbaImage&, std::string& reason) {
  reason = "this build of the program reads no PNG images";
  return false;
}
