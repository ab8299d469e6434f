#include "platform/session/gif_recording.h"

#include <errno.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/picture/palette.h"
#include "platform/picture/surface.h"
#include "platform/picture/visible_screen.h"
#include "platform/system/ways_out.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPixels = kScreenWidth * kScreenHeight;
// Browsers hold frames shorter than 2 centiseconds far longer, so no frame is shorter;
// a picture that replaces another sooner takes its place.
constexpr int kShortestFrameCentiseconds = 2;
constexpr int kStepCentiseconds = 4;
constexpr int kKeyWaitCentiseconds = 100;
// The longest delay a frame can hold (16 bits of centiseconds).
constexpr int kLongestFrameCentiseconds = 65535;

struct Recording {
  GifFileType* file = nullptr;
  bool watched = false;
  int everySteps = 0;
  int steps = 0;
  bool failed = false;
  std::string path;
  // The picture waiting to be written (its delay is known once the next one comes) and
  // what the file shows after the frames written so far.
  bool pending = false;
  int pendingCentiseconds = 0;
  Clock::time_point pendingSince;
  bool anyWritten = false;
  unsigned char next[kPixels];
  unsigned char shown[kPixels];
  unsigned char screen[kPixels];
  unsigned char visible[kPixels];
  GifPixelType row[kScreenWidth];
};

Recording& recording() {
  static Recording state;
  return state;
}

// A picture of the screen as 640 x 480: the text screen's 640 x 400 centred on black, as
// the window shows it.
void toFullScreen(const unsigned char* pixels, int width, int height, unsigned char* out) {
  if (width == kScreenWidth && height == kScreenHeight) {
    std::memcpy(out, pixels, kPixels);
    return;
  }
  std::memset(out, 0, kPixels);
  if (width <= 0 || height <= 0 || width > kScreenWidth || height > kScreenHeight) return;
  const int left = (kScreenWidth - width) / 2;
  const int top = (kScreenHeight - height) / 2;
  for (int y = 0; y < height; ++y) {
    std::memcpy(out + (top + y) * kScreenWidth + left, pixels + y * width,
                static_cast<std::size_t>(width));
  }
}

// Said once; the process then ends with a failure, and a plain file holding part of a
// picture is removed (a device written to stays).
void failed(Recording& gif, int error) {
  if (gif.failed) return;
  gif.failed = true;
  const int systemError = errno;
  struct stat status {};
  const bool plain = ::stat(gif.path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  std::fprintf(stderr, "%s: the animated picture %s could not be written (%s%s%s)%s\n",
               programName(), gif.path.c_str(), GifErrorString(error),
               systemError != 0 ? ": " : "", systemError != 0 ? std::strerror(systemError) : "",
               plain ? "; the unfinished picture is removed" : "");
  if (plain) ::unlink(gif.path.c_str());
  noteSessionFileFailed();
}

// The pending picture as a frame: only the rectangle where it differs from what is shown.
void writePending(Recording& gif, int centiseconds) {
  if (!gif.pending || gif.failed) return;
  gif.pending = false;
  errno = 0;  // what a failed write below leaves is its reason
  int left = 0, top = 0, right = kScreenWidth - 1, bottom = kScreenHeight - 1;
  if (gif.anyWritten) {
    left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      const unsigned char* now = gif.next + y * kScreenWidth;
      const unsigned char* then = gif.shown + y * kScreenWidth;
      if (std::memcmp(now, then, kScreenWidth) == 0) continue;
      if (top > y) top = y;
      bottom = y;
      for (int x = 0; x < kScreenWidth; ++x) {
        if (now[x] == then[x]) continue;
        if (left > x) left = x;
        if (right < x) right = x;
      }
    }
    // The same picture again: the one shown stays longer; a GIF cannot lengthen a frame
    // already written, so a single pixel carries the time.
    if (bottom < 0) left = right = top = bottom = 0;
  }
  if (centiseconds < kShortestFrameCentiseconds) centiseconds = kShortestFrameCentiseconds;
  if (centiseconds > kLongestFrameCentiseconds) centiseconds = kLongestFrameCentiseconds;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = centiseconds;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const int length = static_cast<int>(EGifGCBToExtension(&control, extension));
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  if (EGifPutExtension(gif.file, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK ||
      EGifPutImageDesc(gif.file, left, top, width, height, false, nullptr) != GIF_OK) {
    failed(gif, gif.file->Error);
    return;
  }
  for (int y = top; y <= bottom; ++y) {
    std::memcpy(gif.row, gif.next + y * kScreenWidth + left, static_cast<std::size_t>(width));
    if (EGifPutLine(gif.file, gif.row, width) != GIF_OK) {
      failed(gif, gif.file->Error);
      return;
    }
  }
  std::memcpy(gif.shown, gif.next, kPixels);
  gif.anyWritten = true;
}

int centisecondsSince(Clock::time_point then) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
  return static_cast<int>((elapsed.count() + 5) / 10);
}

// A new picture: the one before it is written with its time, unless it was shown for
// less than the shortest frame, when the new one replaces it.
void addPicture(Recording& gif, const unsigned char* pixels, int width, int height,
                int centiseconds) {
  if (gif.file == nullptr || gif.failed) return;
  toFullScreen(pixels, width, height, gif.screen);
  const unsigned char* latest = gif.pending ? gif.next : gif.shown;
  if ((gif.pending || gif.anyWritten) && std::memcmp(gif.screen, latest, kPixels) == 0) return;
  if (gif.pending) {
    const int held = gif.watched ? centisecondsSince(gif.pendingSince) : gif.pendingCentiseconds;
    if (!gif.watched || held >= kShortestFrameCentiseconds) writePending(gif, held);
  }
  std::memcpy(gif.next, gif.screen, kPixels);
  if (!gif.pending) gif.pendingSince = Clock::now();
  gif.pending = true;
  gif.pendingCentiseconds = centiseconds;
}

void addVisibleScreen(int centiseconds) {
  Recording& gif = recording();
  if (gif.file == nullptr) return;
  int width = 0, height = 0;
  renderVisibleScreen(gif.visible, width, height);
  addPicture(gif, gif.visible, width, height, centiseconds);
}

}  // namespace

bool startGifRecording(const std::string& path, bool watched, int everySteps,
                       std::string& error) {
  Recording& gif = recording();
  // Opened here for the umask's permissions; the library then owns the descriptor.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  int code = 0;
  gif.file = EGifOpenFileHandle(fd, &code);
  if (gif.file == nullptr) {
    ::close(fd);
    error = GifErrorString(code);
    return false;
  }
  gif.path = path;
  gif.watched = watched;
  gif.everySteps = everySteps;
  EGifSetGifVersion(gif.file, true);
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i].Red = static_cast<GifByteType>(kPalette[i] >> 16);
    colours[i].Green = static_cast<GifByteType>(kPalette[i] >> 8);
    colours[i].Blue = static_cast<GifByteType>(kPalette[i]);
  }
  ColorMapObject* palette = GifMakeMapObject(16, colours);
  const bool described =
      palette != nullptr &&
      EGifPutScreenDesc(gif.file, kScreenWidth, kScreenHeight, 4, 0, palette) == GIF_OK;
  GifFreeMapObject(palette);
  // Played in a loop, as a picture in a page is.
  static const GifByteType kLoop[] = {1, 0, 0};
  if (!described || EGifPutExtensionLeader(gif.file, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif.file, 11, "NETSCAPE2.0") != GIF_OK ||
      EGifPutExtensionBlock(gif.file, 3, kLoop) != GIF_OK ||
      EGifPutExtensionTrailer(gif.file) != GIF_OK) {
    error = GifErrorString(gif.file->Error);
    EGifCloseFile(gif.file, &code);
    gif.file = nullptr;
    return false;
  }
  return true;
}

bool gifRecording() { return recording().file != nullptr; }

void gifPresented(const unsigned char* pixels, int width, int height) {
  Recording& gif = recording();
  if (gif.watched) addPicture(gif, pixels, width, height, 0);
}

void gifKeyWait(const unsigned char* pixels, int width, int height) {
  addPicture(recording(), pixels, width, height, kKeyWaitCentiseconds);
}

void gifAnimationStep() {
  Recording& gif = recording();
  if (gif.file == nullptr || gif.watched || gif.everySteps <= 0) return;
  if (++gif.steps < gif.everySteps) return;
  gif.steps = 0;
  addVisibleScreen(kStepCentiseconds);
}

void finishGifRecording() {
  Recording& gif = recording();
  if (gif.file == nullptr) return;
  writePending(gif, gif.watched ? centisecondsSince(gif.pendingSince) : gif.pendingCentiseconds);
  int code = 0;
  errno = 0;
  if (EGifCloseFile(gif.file, &code) != GIF_OK) failed(gif, code);
  gif.file = nullptr;
}
