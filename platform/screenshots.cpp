// Pictures of the visible screen: the surface in graphics mode, the text screen drawn in
// our font otherwise, saved as indexed PNG files with the standard palette each time the
// program waits for a key on a screen that changed. Every buffer is static, and libpng
// allocates from a static arena, so a picture taken during a Run allocates nothing.
#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/text_file.h"
#include "platform/text_screen.h"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;                        // each glyph row drawn twice
constexpr int kTextWidth = kTextColumns * kCellWidth;  // 640
constexpr int kTextHeight = kTextRows * kCellHeight;   // 400
constexpr int kPixels = kScreenWidth * kScreenHeight;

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
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written <= 0) png_error(png, "write failed");
    data += written;
    length -= static_cast<png_size_t>(written);
  }
}

void flushNothing(png_structp) {}

// Encodes the picture into the open file. Nothing with a destructor lives here, so the
// jump back from a libpng failure leaves nothing behind.
bool encode(int* fd, const unsigned char* pixels, int width, int height) {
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
  png_set_write_fn(png, fd, writeBytes, flushNothing);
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

// ---------------------------------------------------------------------------------------
// What was on the screen at the last look, and the last picture saved.

struct Pictures {
  std::string directory;
  std::string path;  // capacity reserved when the directory is set: no allocation later
  int number = 0;    // of the last picture saved
  bool looked = false;
  bool lookedAtGraphics = false;
  std::uint64_t lookedDrawCount = 0;
  TextCell lookedCells[kTextRows][kTextColumns];
  unsigned char current[kPixels];
  unsigned char last[kPixels];
  int lastWidth = 0, lastHeight = 0;
};

Pictures& pictures() {
  static Pictures shots;
  return shots;
}

bool sameTextCells(const Pictures& shots, const TextScreen& screen) {
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextColumns; ++c) {
      const TextCell& now = screen.cell(c, r);
      const TextCell& then = shots.lookedCells[r - 1][c - 1];
      if (now.character != then.character || now.colour != then.colour) return false;
    }
  }
  return true;
}

void rememberTextCells(Pictures& shots, const TextScreen& screen) {
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextColumns; ++c) shots.lookedCells[r - 1][c - 1] = screen.cell(c, r);
  }
}

}  // namespace

void setScreenshotDirectory(const std::string& directory) {
  Pictures& shots = pictures();
  shots.directory = directory;
  // "shots/" and "shots" name the same pictures.
  while (shots.directory.size() > 1 && shots.directory.back() == '/') shots.directory.pop_back();
  shots.path = shots.directory;
  shots.path.reserve(shots.directory.size() + 32);
  shots.number = 0;
  shots.looked = false;
  shots.lastWidth = shots.lastHeight = 0;
  if (shots.directory.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(shots.directory, error);
  if (error || !std::filesystem::is_directory(shots.directory, error)) {
    // A folder that is missing on the way is a path not found, as is a name taken by a
    // file; a refused one says why.
    const int number = !error || error.value() == ENOENT
                           ? kPathNotFound
                           : fileErrorNumber(error.value(), kPathNotFound);
    static char location[4096 + 96];
    std::snprintf(location, sizeof location, "creating screenshot directory %s (%s)",
                  shots.directory.c_str(), runtimeErrorName(number));
    ioErrorStop(number, location);
  }
}

void renderVisibleScreen(unsigned char* pixels, int& width, int& height) {
  if (inGraphicsMode()) {
    const Surface& surface = screenSurface();
    for (int y = 0; y < kScreenHeight; ++y) {
      std::memcpy(pixels + y * kScreenWidth, surface.row(y), kScreenWidth);
    }
    width = kScreenWidth;
    height = kScreenHeight;
    return;
  }
  // The text screen: black background, each cell's glyph in its colour; no cursor.
  const TextScreen& screen = textScreen();
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextColumns; ++c) {
      const TextCell& cell = screen.cell(c + 1, r + 1);
      const std::uint8_t* glyph = fontGlyph(static_cast<unsigned char>(cell.character));
      const unsigned char colour = static_cast<unsigned char>(cell.colour & 15);
      for (int y = 0; y < kCellHeight; ++y) {
        unsigned char* out = pixels + (r * kCellHeight + y) * kTextWidth + c * kCellWidth;
        const std::uint8_t bits = glyph[y / 2];
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80u >> x)) ? colour : 0;
      }
    }
  }
  width = kTextWidth;
  height = kTextHeight;
}

// Pictures up to the width of the screen, colour numbers 0..15 (a 4-bit palette image).
// A partly written file is removed.
bool writeIndexedPng(const std::string& path, const unsigned char* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > kScreenWidth) return false;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    if (pixels[i] > 15) return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool encoded = encode(&fd, pixels, width, height);
  const bool closed = ::close(fd) == 0;
  if (encoded && closed) return true;
  ::unlink(path.c_str());
  return false;
}

void noteKeyWait() {
  Pictures& shots = pictures();
  if (shots.directory.empty()) return;
  // The quick look: a program polling for a key calls this very often, and nothing was
  // drawn on the surface (or written on the text screen) since the last look.
  const bool graphics = inGraphicsMode();
  const Surface& surface = screenSurface();
  const TextScreen& screen = textScreen();
  if (shots.looked && graphics == shots.lookedAtGraphics) {
    if (graphics ? surface.drawCount() == shots.lookedDrawCount : sameTextCells(shots, screen)) {
      return;
    }
  }
  shots.looked = true;
  shots.lookedAtGraphics = graphics;
  shots.lookedDrawCount = surface.drawCount();
  rememberTextCells(shots, screen);

  // Something was drawn; a picture only if the pixels differ from the last one.
  int width = 0, height = 0;
  renderVisibleScreen(shots.current, width, height);
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (width == shots.lastWidth && height == shots.lastHeight &&
      std::memcmp(shots.current, shots.last, bytes) == 0) {
    return;
  }
  const int number = shots.number + 1;
  char name[32];
  std::snprintf(name, sizeof name, "/%04d.png", number);
  shots.path.assign(shots.directory);
  shots.path.append(name);
  if (!writeIndexedPng(shots.path, shots.current, width, height)) {
    static char location[4096 + 64];
    std::snprintf(location, sizeof location, "writing screenshot %s", shots.path.c_str());
    ioErrorStop(kDiskWriteError, location);
  }
  shots.number = number;
  std::memcpy(shots.last, shots.current, bytes);
  shots.lastWidth = width;
  shots.lastHeight = height;
}
