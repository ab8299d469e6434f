// Indexed PNG files of colour numbers with the standard palette. libpng allocates from a
// static arena, so a picture allocates nothing on the heap.
#include "platform/session/indexed_png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture/palette.h"
#include "platform/picture/surface.h"
#include "platform/system/file_operations.h"

namespace {

// ---------------------------------------------------------------------------------------
// libpng's memory: a bump arena, emptied at the start of every picture. Freed blocks are
// not reused; one picture needs well under the arena's size (zlib's state is the most).

alignas(16) unsigned char arena[1 << 20];
std::size_t arenaUsed = 0;

png_voidp arenaAllocate(png_structp, png_alloc_size_t size) {
  const std::size_t rounded = (static_cast<std::size_t>(size) + 15) & ~std::size_t{15};
  if (rounded < size || rounded > sizeof arena - arenaUsed) return nullptr;
  void* block = arena + arenaUsed;
  arenaUsed += rounded;
  return block;
}

void arenaFree(png_structp, png_voidp) {}

[[noreturn]] void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  const int fd = *static_cast<int*>(png_get_io_ptr(png));
  if (!writeAll(fd, std::string_view(reinterpret_cast<const char*>(data), length))) png_error(png, "write failed");
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Encodes the picture into the open file. Nothing with a destructor lives here, so the
// jump back from a libpng failure leaves nothing behind.
bool encode(png_voidp destination, png_rw_ptr write, const unsigned char* pixels, int width,
            int height) {
  static png_byte row[(kScreenWidth + 1) / 2];
  arenaUsed = 0;
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning,
                                              nullptr, arenaAllocate, arenaFree);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, destination, write, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const unsigned char* source = pixels + static_cast<std::size_t>(y) * width;
    std::memset(row, 0, sizeof row);
    for (int x = 0; x < width; ++x) {
      row[x / 2] = static_cast<png_byte>(row[x / 2] | (source[x] << (x % 2 == 0 ? 4 : 0)));
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Pictures up to the width of the screen, colour numbers 0..15.
bool encodable(const unsigned char* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > kScreenWidth) return false;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    if (pixels[i] > 15) return false;
  }
  return true;
}

}  // namespace

// Pictures up to the width of the screen, colour numbers 0..15 (a 4-bit palette image).
// A partly written file is removed.
bool writeIndexedPng(const std::string& path, const unsigned char* pixels, int width, int height) {
  if (!encodable(pixels, width, height)) return false;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool encoded = encode(&fd, writeBytes, pixels, width, height);
  const bool closed = ::close(fd) == 0;
  if (encoded && closed) return true;
  ::unlink(path.c_str());
  return false;
}

bool encodeIndexedPng(const unsigned char* pixels, int width, int height,
                      std::vector<unsigned char>& png) {
  png.clear();
  if (!encodable(pixels, width, height)) return false;
  return encode(&png, appendBytes, pixels, width, height);
}
