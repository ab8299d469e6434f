// The window backend: an SDL2 window that shows the surface (or the text screen while the
// program is in text mode) scaled by a whole factor, and turns key presses into the
// characters readKey returns. The only file of the program that includes SDL.
//
// The picture is drawn into the window's own framebuffer, and only the tiles that changed
// since the last frame are drawn and sent: a Run changes a few per cent of the screen a
// frame. Under X that is shared memory the server copies from, with no GL context, so the
// window costs little even where GL is a software rasterizer.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/hosts/key_queue.h"
#include "platform/hosts/key_table.h"
#include "platform/hosts/window_icon.h"
#include "platform/hosts/window_backends.h"
#include "platform/hosts/x_errors.h"
#include "platform/picture/font.h"
#include "platform/picture/message_box.h"
#include "platform/picture/palette.h"
#include "platform/picture/surface.h"
#include "platform/picture/visible_screen.h"
#include "platform/session/animation.h"
#include "platform/session/gif_recording.h"
#include "platform/session/indexed_png.h"
#include "platform/session/run_progress.h"
#include "platform/system/backend.h"
#include "platform/system/ways_out.h"

namespace {

// One display frame: the window is refreshed at most this often while the program
// computes, and a waiting program looks for a changed screen this often.
constexpr Uint64 kFrameMilliseconds = 16;
// How long the title tells of a picture saved with F12.
constexpr Uint64 kNoticeMilliseconds = 2000;
// A key poll sleeps about a millisecond when no key waits, so that a program polling in
// a loop does not burn a core. A program blocked in nextKey sleeps up to a frame at a
// time: nothing is drawn while it waits, and an event wakes it at once.
constexpr int kPollMilliseconds = 1;

// The picture is compared and sent in tiles of this size (in its own pixels); the
// changed tiles of one row of tiles go as one rectangle.
constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;

// Beneath the picture, a strip of this height (in the picture's pixels) says "press a key"
// while the program waits for one: the picture keeps every pixel of its own.
constexpr int kWaitStripHeight = 12;
constexpr const char* kWaitText = "press a key";
constexpr int kWaitColour = 14;  // yellow, as the program's own headings

// The bell: a short square wave, quiet.
constexpr int kBellSampleRate = 44100;
constexpr int kBellFrequency = 800;
constexpr int kBellSamples = kBellSampleRate / 10;       // 100 ms
constexpr int kBellAmplitude = 2000;                     // of 32767
constexpr int kBellRampSamples = kBellSampleRate / 200;  // 5 ms in and out, against clicks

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
    // Before the video system starts, so that what it keeps as the previous handlers, and
    // puts back as it closes the display, are ours; again once it has loaded X.
    handleXErrors();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(error);
    sdlStarted_ = true;
    handleXErrors();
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
    // X's own framebuffer (shared memory, changed rectangles only) rather than a GL
    // texture of the whole picture every frame. Other systems keep their default, which
    // may be the only framebuffer they have; a user's own choice stands.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    window_ = SDL_CreateWindow(options_.programName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, (kScreenHeight + kWaitStripHeight) * scale,
                               flags);
    if (window_ == nullptr) return fail(error);
    showIcon();
    if (SDL_GetWindowSurface(window_) == nullptr) return fail(error);

    SDL_StartTextInput();
    if (!options_.mute) openAudioQuietly();

    keys_.clear();
    title_[0] = '\0';
    notice_[0] = '\0';
    waiting_ = false;
    closeRequested_ = closeSeen_ = false;
    shownWidth_ = shownHeight_ = 0;
    activeWindow = this;
    Surface::setTickHook(&windowTick);
    present();
    return true;
  }

  // Closes the window once: a stop that comes while it closes (a signal, an exit from
  // inside the window system) finds nothing left to close.
  void close() override {
    if (closing_) return;
    closing_ = true;
    if (activeWindow == this) {
      Surface::setTickHook(nullptr);
      activeWindow = nullptr;
    }
    if (sdlStarted_) {
      sdlStarted_ = false;
      closeDespiteXErrors(&closeWindowSystem, this);
    }
    audio_ = 0;
    canvas_ = nullptr;
    surface_ = nullptr;
    window_ = nullptr;
    closing_ = false;
  }

  static void closeWindowSystem(void* self) {
    auto& window = *static_cast<WindowBackend*>(self);
    if (window.audio_ != 0) SDL_CloseAudioDevice(window.audio_);
    if (window.canvas_ != nullptr) SDL_FreeSurface(window.canvas_);
    // The framebuffer is the window's own, freed with it.
    if (window.window_ != nullptr) SDL_DestroyWindow(window.window_);
    SDL_Quit();
  }

  bool keyWaiting() override {
    if (inputEnded()) return true;
    poll();
    if (keys_.empty()) {
      setWaiting(true);
      sleepForEvent(kPollMilliseconds);
    }
    return !keys_.empty() || inputEnded();
  }

  int nextKey() override {
    for (;;) {
      if (inputEnded()) return -1;
      poll();
      if (!keys_.empty()) {
        setWaiting(false);
        return keys_.pop();
      }
      setWaiting(true);
      sleepForEvent(static_cast<int>(kFrameMilliseconds));
    }
  }

  // The title says at once when the program starts and stops waiting for a key, the strip
  // beneath the picture at the next frame.
  void setWaiting(bool waiting) {
    if (waiting == waiting_) return;
    waiting_ = waiting;
    stripChanged_ = true;
    showTitle();
  }

  void present() override {
    if (window_ == nullptr) return;
    lastPresent_ = SDL_GetTicks64();
    showTitle();
    int renderedWidth = 0;
    int renderedHeight = 0;
    renderVisibleScreen(frame_, renderedWidth, renderedHeight);
    showFrame(renderedWidth, renderedHeight, true);
  }

  // Shows frame_ (what changed of it since the last frame shown); a frame the program
  // drew also goes to the animated picture.
  void showFrame(int renderedWidth, int renderedHeight, bool programFrame) {
    const bool fits = renderedWidth >= 0 && renderedWidth <= kScreenWidth && renderedHeight >= 0 &&
                      renderedHeight <= kScreenHeight;
    const int width = fits ? renderedWidth : 0;
    const int height = fits ? renderedHeight : 0;
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool resized = width != shownWidth_ || height != shownHeight_;
    const bool changed = resized || std::memcmp(frame_, shown_, bytes) != 0;
    if (!changed && !redraw_ && !stripChanged_) return;

    // The window's framebuffer is made anew when the window's size changes.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    if (surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
      surface_ = surface;
      surfaceWidth_ = surface->w;
      surfaceHeight_ = surface->h;
      redraw_ = true;
      if (!prepareTarget()) {
        surface_ = nullptr;  // tried again at the next frame
        return;
      }
    }
    placePicture(width, height);
    if (SDL_MUSTLOCK(target_) && SDL_LockSurface(target_) != 0) return;
    int count = 0;
    if (redraw_ || resized) {
      fillBlack();
      drawTile(0, 0, width, height);
      rectangles_[0] = SDL_Rect{0, 0, surface_->w, surface_->h};
      count = 1;
    } else {
      count = drawChangedTiles(width, height);
      if (stripChanged_) {
        const SDL_Rect strip = drawStrip();
        if (strip.w > 0 && strip.h > 0) rectangles_[count++] = strip;
      }
    }
    if (redraw_ || resized) drawStrip();
    stripChanged_ = false;
    if (SDL_MUSTLOCK(target_)) SDL_UnlockSurface(target_);
    if (target_ != surface_) {
      for (int i = 0; i < count; ++i) {
        SDL_Rect place = rectangles_[i];  // the blit may cut the rectangle it is given
        SDL_BlitSurface(canvas_, &rectangles_[i], surface_, &place);
      }
    }
    if (count > 0) SDL_UpdateWindowSurfaceRects(window_, rectangles_, count);

    if (changed && programFrame) gifPresented(frame_, width, height);
    std::memcpy(shown_, frame_, bytes);
    shownWidth_ = width;
    shownHeight_ = height;
    redraw_ = false;
  }

  // Called by the Surface every few hundred drawing operations: pumps the events (so that
  // keys typed now are kept and the close button is seen) and refreshes the window, both
  // at most once per display frame. A close is only noted here: the drawing call that
  // ticked is still on the stack, so the program ends at its next key read, key poll or
  // shown step.
  void tick() override {
    if (window_ == nullptr || closeSeen_) return;
    if (SDL_GetTicks64() - lastPump_ < kFrameMilliseconds) return;
    pumpEvents();
    if (SDL_GetTicks64() - lastPresent_ >= kFrameMilliseconds) present();
  }

  void stepShown() override { endIfClosed(); }

  // Sleeps in the event wait, so that a paused or slowed program takes keys and redraws
  // its window at once and uses no CPU to speak of.
  void pause(int milliseconds) override {
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(milliseconds);
    for (;;) {
      if (window_ == nullptr) return;
      poll();
      const Uint64 now = SDL_GetTicks64();
      if (now >= end) return;
      const Uint64 left = end - now;
      sleepForEvent(static_cast<int>(left < kFrameMilliseconds ? left : kFrameMilliseconds));
    }
  }

  // The run-time error in a box drawn over the last picture, inside the window: Return,
  // Escape, a click on OK or the close button ends it. Nothing else runs meanwhile, so
  // the program can be ended at any moment and leaves nothing behind.
  void showEndMessage(const char* message) override {
    if (window_ == nullptr || closeSeen_) return;
    Surface::setTickHook(nullptr);  // nothing is drawn any more but the box
    setWaiting(false);              // the box has its own answer: OK
    int width = 0;
    int height = 0;
    const MessageBoxButton ok =
        composeEndMessage(frame_, width, height, options_.programName, message);
    showFrame(width, height, false);
    // Keys typed before the box was there do not answer it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    bool pressedOnOk = false;
    for (;;) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(kFrameMilliseconds)) == 0) continue;
      switch (event.type) {
        case SDL_QUIT:
          return;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              event.window.event == SDL_WINDOWEVENT_RESTORED) {
            redraw_ = true;
            showFrame(width, height, false);
          }
          break;
        case SDL_KEYDOWN:
          if (event.key.repeat == 0 && (event.key.keysym.sym == SDLK_RETURN ||
                                        event.key.keysym.sym == SDLK_KP_ENTER ||
                                        event.key.keysym.sym == SDLK_ESCAPE)) {
            return;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          if (event.button.button != SDL_BUTTON_LEFT) break;
          const bool onOk = onPicture(event.button.x, event.button.y, ok);
          if (event.type == SDL_MOUSEBUTTONDOWN) {
            pressedOnOk = onOk;
          } else if (pressedOnOk && onOk) {
            return;
          }
          break;
        }
        default:
          break;
      }
    }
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

  // The installed icon, for the window manager's frame and task list; a window without
  // one is no failure.
  void showIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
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
    const int byHeight = bounds.h / (kScreenHeight + kWaitStripHeight);
    const int scale = byWidth < byHeight ? byWidth : byHeight;
    return scale < 1 ? 1 : scale;
  }

  // A machine without sound hardware makes the sound system's libraries write their
  // complaints to standard error while the device is looked for; they say nothing the
  // user can act on, since the bell is then simply silent. Standard error is set aside
  // for that moment only.
  void openAudioQuietly() {
    std::fflush(stderr);
    const int kept = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) ::close(nowhere);
    openAudio();
    if (kept >= 0) {
      ::dup2(kept, STDERR_FILENO);
      ::close(kept);
    }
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

  // A point of the window, in the picture's pixels, lies on the button.
  bool onPicture(int x, int y, const MessageBoxButton& button) const {
    if (x < left_ || y < top_ || factor_ < 1) return false;
    return button.contains((x - left_) / factor_, (y - top_) / factor_);
  }

  // The window was closed, or is not open: no key will come.
  bool inputEnded() const { return window_ == nullptr || closeSeen_; }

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
    lastPump_ = SDL_GetTicks64();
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
      case SDL_TEXTINPUT:
        queueText(event.text.text);
        break;
      case SDL_KEYDOWN:
        if (!viewerKey(event.key.keysym)) queueKey(event.key.keysym);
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

  // The keys of the one who watches, which the program never sees: F5 pauses and
  // resumes, F6 steps while paused, F7 and F8 slow down and speed up, F9 runs at full
  // speed, F11 and Alt+Return toggle the full screen, F12 saves a picture.
  bool viewerKey(const SDL_Keysym& keysym) {
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    if (keysym.sym >= SDLK_F5 && keysym.sym < SDLK_F5 + kViewerCommandCount) {
      applyViewerCommand(static_cast<ViewerCommand>(keysym.sym - SDLK_F5));
      showTitle();
      return true;
    }
    switch (keysym.sym) {
      case SDLK_F11:
        toggleFullscreen();
        break;
      case SDLK_F12:
        saveScreenshot();
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        if (!alt) return false;
        toggleFullscreen();
        break;
      default:
        return false;
    }
    showTitle();
    return true;
  }

  void toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
  }

  // The next free zorvane-NNNN.png of the working folder, from the colour numbers.
  void saveScreenshot() {
    int width = 0;
    int height = 0;
    renderVisibleScreen(frame_, width, height);
    char name[32];
    for (int n = 1; n <= 9999; ++n) {
      std::snprintf(name, sizeof name, "zorvane-%04d.png", n);
      // Created here, so that no other picture can take the name meanwhile.
      const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) continue;
      ::close(fd);
      const bool saved = writeIndexedPng(name, frame_, width, height);
      if (!saved) ::unlink(name);
      // Two seconds in the title; the terminal keeps the line.
      std::snprintf(notice_, sizeof notice_, saved ? "saved %s" : "could not save %s", name);
      noticeUntil_ = SDL_GetTicks64() + kNoticeMilliseconds;
      std::fprintf(stderr, "%s: %s\n", options_.programName, notice_);
      return;
    }
  }

  // "zorvane - Network 1, pattern 3 of 8 - 5 ms - paused", set only when it changes.
  void showTitle() {
    if (notice_[0] != '\0' && SDL_GetTicks64() >= noticeUntil_) notice_[0] = '\0';
    WindowTitle shown;
    shown.programName = options_.programName;
    shown.progress = &runProgress();
    shown.delay = animationDelay();
    shown.paused = animationPaused();
    shown.waiting = waiting_;
    shown.notice = notice_;
    char title[sizeof title_];
    composeWindowTitle(shown, title, sizeof title);
    if (std::strcmp(title, title_) == 0) return;
    std::memcpy(title_, title, sizeof title_);
    SDL_SetWindowTitle(window_, title_);
  }

  // The pixels are drawn where the window's framebuffer has four bytes a pixel, as nearly
  // every display's has; for any other layout into a canvas of the same size, whose
  // changed rectangles SDL then converts into the framebuffer.
  // Made for every new framebuffer, with the palette in its pixel format.
  bool prepareTarget() {
    if (surface_->format->BytesPerPixel == 4) {
      target_ = surface_;
    } else {
      if (canvas_ == nullptr || canvas_->w != surface_->w || canvas_->h != surface_->h) {
        if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        if (canvas_ == nullptr) return false;
      }
      target_ = canvas_;
    }
    for (int colour = 0; colour < 16; ++colour) {
      const unsigned rgb = kPalette[colour];
      colours_[colour] = SDL_MapRGB(target_->format, static_cast<Uint8>(rgb >> 16),
                                    static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    return true;
  }

  // The picture's place: the largest whole factor at which the picture and the strip
  // beneath it fit the framebuffer (at least 1), the two centred together. A smaller
  // picture (the text screen's 640 x 400) is centred in the picture's place.
  void placePicture(int width, int height) {
    const int byWidth = surface_->w / kScreenWidth;
    const int byHeight = surface_->h / (kScreenHeight + kWaitStripHeight);
    factor_ = byWidth < byHeight ? byWidth : byHeight;
    if (factor_ < 1) factor_ = 1;
    pictureWidth_ = width;
    const int placeTop = (surface_->h - (kScreenHeight + kWaitStripHeight) * factor_) / 2;
    left_ = (surface_->w - width * factor_) / 2;
    top_ = placeTop + (kScreenHeight - height) * factor_ / 2;
    stripLeft_ = (surface_->w - kScreenWidth * factor_) / 2;
    stripTop_ = placeTop + kScreenHeight * factor_;
  }

  // The strip beneath the picture: black, with "press a key" in the program's font in its
  // middle while the program waits. Returns what it drew, in the framebuffer's pixels.
  SDL_Rect drawStrip() {
    const Uint32 black = colours_[0];
    const Uint32 colour = colours_[kWaitColour];
    const int textWidth = static_cast<int>(std::strlen(kWaitText)) * 8;
    const int textLeft = (kScreenWidth - textWidth) / 2;
    const int textTop = (kWaitStripHeight - 8) / 2;
    const int fromY = std::clamp(stripTop_, 0, target_->h);
    const int toY = std::clamp(stripTop_ + kWaitStripHeight * factor_, 0, target_->h);
    const int fromX = std::clamp(stripLeft_, 0, target_->w);
    const int toX = std::clamp(stripLeft_ + kScreenWidth * factor_, 0, target_->w);
    for (int y = fromY; y < toY; ++y) {
      Uint32* row = targetRow(y);
      const int stripY = (y - stripTop_) / factor_ - textTop;
      for (int x = fromX; x < toX; ++x) {
        const int stripX = (x - stripLeft_) / factor_ - textLeft;
        bool lit = false;
        if (waiting_ && stripY >= 0 && stripY < 8 && stripX >= 0 && stripX < textWidth) {
          const std::uint8_t bits = fontGlyph(static_cast<unsigned char>(kWaitText[stripX / 8]))[stripY];
          lit = (bits & (0x80u >> (stripX % 8))) != 0;
        }
        row[x] = lit ? colour : black;
      }
    }
    if (fromX >= toX || fromY >= toY) return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{fromX, fromY, toX - fromX, toY - fromY};
  }

  void fillBlack() {
    const auto black = static_cast<Uint32>(SDL_MapRGB(target_->format, 0, 0, 0));
    for (int y = 0; y < target_->h; ++y) {
      Uint32* row = targetRow(y);
      for (int x = 0; x < target_->w; ++x) row[x] = black;
    }
  }

  Uint32* targetRow(int y) const {
    return reinterpret_cast<Uint32*>(static_cast<unsigned char*>(target_->pixels) +
                                     static_cast<std::ptrdiff_t>(y) * target_->pitch);
  }

  // Draws a rectangle of the picture (in its own pixels) scaled into the target, cut at
  // the framebuffer's edges; returns what it drew, in the framebuffer's pixels.
  SDL_Rect drawTile(int x, int y, int width, int height) {
    const int targetWidth = target_->w;
    const int targetHeight = target_->h;
    const int fromX = std::clamp(left_ + x * factor_, 0, targetWidth);
    const int toX = std::clamp(left_ + (x + width) * factor_, 0, targetWidth);
    const int fromY = std::clamp(top_ + y * factor_, 0, targetHeight);
    const int toY = std::clamp(top_ + (y + height) * factor_, 0, targetHeight);
    if (fromX >= toX || fromY >= toY) return SDL_Rect{0, 0, 0, 0};
    for (int pictureY = y; pictureY < y + height; ++pictureY) {
      // The first row of the picture's row is drawn, the others copy it.
      const int firstY = top_ + pictureY * factor_;
      const int rowFrom = std::max(firstY, fromY);
      const int rowTo = std::min(firstY + factor_, toY);
      if (rowFrom >= rowTo) continue;
      const unsigned char* source = frame_ + static_cast<std::ptrdiff_t>(pictureY) * pictureWidth_;
      Uint32* row = targetRow(rowFrom);
      int targetX = left_ + x * factor_;
      for (int pictureX = x; pictureX < x + width; ++pictureX) {
        const Uint32 colour = colours_[source[pictureX] & 15];
        for (int copy = 0; copy < factor_; ++copy, ++targetX) {
          if (targetX >= 0 && targetX < targetWidth) row[targetX] = colour;
        }
      }
      const auto bytes = static_cast<std::size_t>(toX - fromX) * sizeof(Uint32);
      for (int copyY = rowFrom + 1; copyY < rowTo; ++copyY) {
        std::memcpy(targetRow(copyY) + fromX, row + fromX, bytes);
      }
    }
    return SDL_Rect{fromX, fromY, toX - fromX, toY - fromY};
  }

  // Draws the tiles whose pixels differ from the picture shown; the changed tiles of a row
  // of tiles that touch go as one rectangle. Returns the count of rectangles.
  int drawChangedTiles(int width, int height) {
    int count = 0;
    for (int bandY = 0; bandY < height; bandY += kTileHeight) {
      const int bandHeight = std::min(kTileHeight, height - bandY);
      bool changed[kTilesAcross] = {};
      for (int y = bandY; y < bandY + bandHeight; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * width;
        for (int tile = 0; tile * kTileWidth < width; ++tile) {
          if (changed[tile]) continue;
          const int x = tile * kTileWidth;
          const auto bytes = static_cast<std::size_t>(std::min(kTileWidth, width - x));
          changed[tile] = std::memcmp(frame_ + row + x, shown_ + row + x, bytes) != 0;
        }
      }
      for (int tile = 0; tile * kTileWidth < width; ++tile) {
        if (!changed[tile]) continue;
        int end = tile + 1;
        while (end * kTileWidth < width && changed[end]) ++end;
        const int x = tile * kTileWidth;
        const SDL_Rect drawn = drawTile(x, bandY, std::min(end * kTileWidth, width) - x, bandHeight);
        if (drawn.w > 0 && drawn.h > 0) rectangles_[count++] = drawn;
        tile = end;
      }
    }
    return count;
  }

  BackendOptions options_;
  bool sdlStarted_ = false;
  bool closing_ = false;
  SDL_Window* window_ = nullptr;
  // The window's framebuffer and its size when last drawn; the canvas stands in for it
  // where its pixels are not four bytes.
  SDL_Surface* surface_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  SDL_Surface* canvas_ = nullptr;
  SDL_Surface* target_ = nullptr;  // what is drawn into: the framebuffer or the canvas
  Uint32 colours_[16] = {};        // the palette in the target's pixel format
  int factor_ = 1;                 // the picture's scale, and where it stands
  int pictureWidth_ = 0;
  int left_ = 0;
  int top_ = 0;
  int stripLeft_ = 0;  // where the strip beneath the picture begins
  int stripTop_ = 0;
  // Touching changed tiles of a row of tiles are one rectangle: at most half a row's
  // tiles, rounded up, for every row of tiles.
  static constexpr int kTilesAcross = (kScreenWidth + kTileWidth - 1) / kTileWidth;
  static constexpr int kTilesDown = (kScreenHeight + kTileHeight - 1) / kTileHeight;
  // ... and the strip.
  SDL_Rect rectangles_[kTilesDown * ((kTilesAcross + 1) / 2) + 1] = {};
  SDL_AudioDeviceID audio_ = 0;
  std::int16_t tone_[kBellSamples] = {};

  KeyQueue keys_;
  bool closeRequested_ = false;  // the close button was pressed
  bool closeSeen_ = false;       // ... and the program was told

  Uint64 lastPresent_ = 0;
  Uint64 lastPump_ = 0;
  char title_[160] = {};
  bool waiting_ = false;
  bool stripChanged_ = false;  // the wait began or ended since the strip was drawn
  char notice_[48] = {};
  Uint64 noticeUntil_ = 0;
  bool redraw_ = false;  // the window lost its picture, or has a new size: draw it whole
  // The picture being made and the one the window shows, as colour numbers.
  unsigned char frame_[kScreenWidth * kScreenHeight] = {};
  unsigned char shown_[kScreenWidth * kScreenHeight] = {};
  int shownWidth_ = 0;
  int shownHeight_ = 0;
};

void windowTick() {
  if (activeWindow != nullptr) activeWindow->tick();
}

}  // namespace

std::unique_ptr<Backend> makeSdlWindowBackend(const BackendOptions& options) {
  return std::make_unique<WindowBackend>(options);
}
