// The window backend: an SDL2 window that shows the surface (or the text screen while the
// program is in text mode) scaled by a whole factor, and turns key presses into the
// characters readKey returns. The only file of the program that includes SDL.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_table.h"
#include "platform/surface.h"

namespace {

// One display frame: the window is refreshed at most this often while the program
// computes, and a waiting program looks for a changed screen this often.
constexpr Uint64 kFrameMilliseconds = 16;
// A key poll sleeps about a millisecond when no key waits, so that a program polling in
// a loop does not burn a core. A program blocked in nextKey sleeps up to a frame at a
// time: nothing is drawn while it waits, and an event wakes it at once.
constexpr int kPollMilliseconds = 1;

// The bell: a short square wave, quiet.
constexpr int kBellSampleRate = 44100;
constexpr int kBellFrequency = 800;
constexpr int kBellSamples = kBellSampleRate / 10;       // 100 ms
constexpr int kBellAmplitude = 2000;                     // of 32767
constexpr int kBellRampSamples = kBellSampleRate / 200;  // 5 ms in and out, against clicks

// Keys typed while the program computes wait here until it reads them.
class KeyQueue {
 public:
  bool empty() const { return count_ == 0; }
  void clear() { head_ = count_ = 0; }
  // The bytes of one key press go in together or not at all: a full queue drops the
  // newest key, never half of an extended key.
  void push(const unsigned char* bytes, int length) {
    if (count_ + length > kSize) return;
    for (int i = 0; i < length; ++i) keys_[(head_ + count_++) % kSize] = bytes[i];
  }
  int pop() {
    const int key = keys_[head_];
    head_ = (head_ + 1) % kSize;
    --count_;
    return key;
  }

 private:
  static constexpr int kSize = 64;
  unsigned char keys_[kSize] = {};
  int head_ = 0;
  int count_ = 0;
};

class WindowBackend;
WindowBackend* activeWindow = nullptr;  // the one the Surface's tick hook reaches

void windowTick();

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(const BackendOptions& options) : options_(options) {}
  ~WindowBackend() override { close(); }

  bool open(std::string& error) override {
    if (window_ != nullptr) return true;
    // Ctrl+C in the terminal keeps its usual meaning, as in the headless program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(error);
    sdlStarted_ = true;
    // Without a display the video system falls back to a driver that shows nothing; the
    // program would then wait for keys nobody can type. Only a user who asked for such a
    // driver gets it.
    if (invisibleDriver(SDL_GetCurrentVideoDriver()) &&
        SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
      close();
      error = "no display found to show a window on";
      return false;
    }

    const int scale = options_.scale > 0 ? options_.scale : fittingScale();
    // Resizable: a larger window shows a larger whole factor, on black.
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Zorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kScreenHeight * scale, flags);
    if (window_ == nullptr) return fail(error);

    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return fail(error);
    // The picture keeps its 640 x 480 pixels, scaled by a whole factor and centred on
    // black in whatever room the window (or the full screen) gives.
    if (SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight) != 0 ||
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0 ||
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255) != 0) {
      return fail(error);
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (texture_ == nullptr) return fail(error);

    SDL_StartTextInput();
    if (!options_.mute) openAudio();

    keys_.clear();
    closeRequested_ = closeSeen_ = false;
    shownWidth_ = shownHeight_ = 0;
    activeWindow = this;
    Surface::setTickHook(&windowTick);
    present();
    return true;
  }

  void close() override {
    if (activeWindow == this) {
      Surface::setTickHook(nullptr);
      activeWindow = nullptr;
    }
    if (audio_ != 0) {
      SDL_CloseAudioDevice(audio_);
      audio_ = 0;
    }
    if (texture_ != nullptr) {
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (sdlStarted_) {
      SDL_Quit();
      sdlStarted_ = false;
    }
  }

  bool keyWaiting() override {
    if (inputEnded()) return true;
    poll();
    if (keys_.empty()) sleepForEvent(kPollMilliseconds);
    return !keys_.empty() || inputEnded();
  }

  int nextKey() override {
    for (;;) {
      if (inputEnded()) return -1;
      poll();
      if (!keys_.empty()) return keys_.pop();
      sleepForEvent(static_cast<int>(kFrameMilliseconds));
    }
  }

  void present() override {
    if (renderer_ == nullptr) return;
    lastPresent_ = SDL_GetTicks64();
    int renderedWidth = 0;
    int renderedHeight = 0;
    renderVisibleScreen(frame_, renderedWidth, renderedHeight);
    const bool fits = renderedWidth >= 0 && renderedWidth <= kScreenWidth && renderedHeight >= 0 &&
                      renderedHeight <= kScreenHeight;
    const int width = fits ? renderedWidth : 0;
    const int height = fits ? renderedHeight : 0;
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool same =
        width == shownWidth_ && height == shownHeight_ && std::memcmp(frame_, shown_, bytes) == 0;
    if (!same) {
      if (!upload(width, height)) return;
      std::memcpy(shown_, frame_, bytes);
      shownWidth_ = width;
      shownHeight_ = height;
    } else if (!redraw_) {
      return;
    }
    redraw_ = false;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // Called by the Surface every few hundred drawing operations: pumps the events (so that
  // keys typed now are kept and the close button is seen) and refreshes the window, both
  // at most once per display frame.
  void tick() override {
    if (renderer_ == nullptr || closeSeen_) return;
    if (SDL_GetTicks64() - lastPresent_ < kFrameMilliseconds) return;
    pumpEvents();
    endIfClosed();
    present();
  }

  void bell() override {
    if (audio_ == 0) return;
    // Bells rung faster than they sound do not pile up: one may wait behind the one
    // that plays.
    if (SDL_GetQueuedAudioSize(audio_) > sizeof(tone_)) return;
    SDL_QueueAudio(audio_, tone_, sizeof(tone_));
  }

 private:
  bool fail(std::string& error) {
    const char* message = SDL_GetError();
    error = (message != nullptr && *message != '\0') ? message : "unknown SDL failure";
    close();
    return false;
  }

  static bool invisibleDriver(const char* driver) {
    return driver != nullptr &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  }

  // The largest whole factor whose window fits the usable part of the display.
  static int fittingScale() {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
    const int byWidth = bounds.w / kScreenWidth;
    const int byHeight = bounds.h / kScreenHeight;
    const int scale = byWidth < byHeight ? byWidth : byHeight;
    return scale < 1 ? 1 : scale;
  }

  // Without a sound device the program goes on silently.
  void openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = kBellSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = nullptr;  // the bell is queued
    SDL_AudioSpec obtained{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio_ == 0) return;
    for (int i = 0; i < kBellSamples; ++i) {
      // Two half periods per cycle: the sign flips every 1/(2f) seconds.
      const bool high = ((static_cast<long>(i) * 2 * kBellFrequency) / kBellSampleRate) % 2 == 0;
      int amplitude = kBellAmplitude;
      const int edge = i < kBellSamples - 1 - i ? i : kBellSamples - 1 - i;
      if (edge < kBellRampSamples) amplitude = amplitude * edge / kBellRampSamples;
      tone_[i] = static_cast<std::int16_t>(high ? amplitude : -amplitude);
    }
    SDL_PauseAudioDevice(audio_, 0);
  }

  // The window was closed, or is not open: no key will come.
  bool inputEnded() const { return renderer_ == nullptr || closeSeen_; }

  // Pumps the events and, at most once per display frame, refreshes the window.
  void poll() {
    pumpEvents();
    endIfClosed();
    if (redraw_ || SDL_GetTicks64() - lastPresent_ >= kFrameMilliseconds) present();
  }

  void sleepForEvent(int milliseconds) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds) != 0) handleEvent(event);
    endIfClosed();
  }

  void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
  }

  // The close button ends the program as Escape at a key wait does. From here on the key
  // input has ended, so a handler that waits for a key does not wait for ever.
  void endIfClosed() {
    if (!closeRequested_ || closeSeen_) return;
    closeSeen_ = true;
    endOfInput();
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED) {
          redraw_ = true;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        shownWidth_ = shownHeight_ = 0;  // the texture's picture may be gone: upload anew
        redraw_ = true;
        break;
      case SDL_TEXTINPUT:
        queueText(event.text.text);
        break;
      case SDL_KEYDOWN:
        queueKey(event.key.keysym);
        break;
      default:
        break;
    }
  }

  // Printable ASCII characters of a text event, each as one key; other characters have
  // no code the program knows.
  void queueText(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
      const unsigned char byte = static_cast<unsigned char>(*p);
      if (byte >= 32 && byte <= 126) keys_.push(&byte, 1);
    }
  }

  // The keys that do not arrive as text, by the scancode of the key the layout gives
  // (a key mapped elsewhere counts as what it is mapped to). Printable characters come
  // from the text events only, so that each press is queued once.
  void queueKey(const SDL_Keysym& keysym) {
    const bool numLock = (keysym.mod & KMOD_NUM) != 0;
    KeyBytes key = translateKeyUsage(SDL_GetScancodeFromKey(keysym.sym), numLock);
    const bool control = (keysym.mod & KMOD_CTRL) != 0;
    const bool otherModifier = (keysym.mod & (KMOD_ALT | KMOD_GUI)) != 0;
    if (key.length == 0 && control && !otherModifier && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
      key = controlLetter(static_cast<char>(keysym.sym));
    }
    keys_.push(key.bytes, key.length);
  }

  bool upload(int width, int height) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
    // A smaller picture (the text screen's 640 x 400) stands in the middle, black around.
    const int left = (kScreenWidth - width) / 2;
    const int top = (kScreenHeight - height) / 2;
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
      const int sourceY = y - top;
      if (sourceY < 0 || sourceY >= height) {
        for (int x = 0; x < kScreenWidth; ++x) row[x] = 0xFF000000u;
        continue;
      }
      const unsigned char* source = frame_ + sourceY * width;
      for (int x = 0; x < kScreenWidth; ++x) {
        const int sourceX = x - left;
        const unsigned colour = (sourceX < 0 || sourceX >= width) ? 0 : source[sourceX] & 15;
        row[x] = 0xFF000000u | kPalette[colour];
      }
    }
    SDL_UnlockTexture(texture_);
    return true;
  }

  BackendOptions options_;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  std::int16_t tone_[kBellSamples] = {};

  KeyQueue keys_;
  bool closeRequested_ = false;  // the close button was pressed
  bool closeSeen_ = false;       // ... and the program was told

  Uint64 lastPresent_ = 0;
  bool redraw_ = false;  // the window lost its picture: show the texture again
  // The picture being made and the one the texture holds, as colour numbers.
  unsigned char frame_[kScreenWidth * kScreenHeight] = {};
  unsigned char shown_[kScreenWidth * kScreenHeight] = {};
  int shownWidth_ = 0;
  int shownHeight_ = 0;
};

void windowTick() {
  if (activeWindow != nullptr) activeWindow->tick();
}

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const BackendOptions& options) {
  return std::make_unique<WindowBackend>(options);
}
