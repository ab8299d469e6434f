// Keys for every test that drives the program: a backend whose keys come from a string,
// then the end of the key input, which counts the bells and keeps the screens as they
// were each time the program asked for a key, so that a test can look at every wait.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture/graphics.h"
#include "platform/picture/surface.h"
#include "platform/picture/text_screen.h"
#include "platform/system/backend.h"

using Picture = std::vector<std::uint8_t>;  // 640 x 480 colour numbers, row by row

inline Picture takePicture() {
  Picture picture(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  const Surface& surface = screenSurface();
  for (int y = 0; y < kScreenHeight; ++y) {
    std::memcpy(&picture[static_cast<std::size_t>(y) * kScreenWidth], surface.row(y), kScreenWidth);
  }
  return picture;
}

inline int pictureAt(const Picture& picture, int x, int y) {
  return picture[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

class ScriptedKeys final : public Backend {
 public:
  // What the program showed, and the bells rung so far, when it asked for a key.
  struct Wait {
    Picture graphics;
    TextScreen text;
    int bells;
  };

  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}

  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override { return true; }  // a key, or the end of the script, waits
  int nextKey() override {
    waits_.push_back(std::make_unique<Wait>(Wait{takePicture(), textScreen(), bells_}));
    if (next_ >= keys_.size()) return -1;
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void present() override {}
  void bell() override { ++bells_; }

  int bells() const { return bells_; }
  std::size_t keysTaken() const { return next_; }
  std::size_t keysLeft() const { return keys_.size() - next_; }
  // Every ask counts, also those after the script has run out.
  int keysAsked() const { return static_cast<int>(waits_.size()); }
  // The wait for key n (from 0).
  const Wait& atKey(int n) const { return *waits_.at(static_cast<std::size_t>(n)); }
  const Picture& pictureAtKey(int n) const { return atKey(n).graphics; }
  int bellsAtKey(int n) const { return atKey(n).bells; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  int bells_ = 0;
  std::vector<std::unique_ptr<Wait>> waits_;
};

// Installs a key script as the backend, in place of the one before, and returns it for
// the test to inspect.
inline ScriptedKeys& installKeys(std::string keys) {
  auto owned = std::make_unique<ScriptedKeys>(std::move(keys));
  ScriptedKeys& kept = *owned;
  installBackend(std::move(owned));
  return kept;
}

// The graphics mode open in VGA high resolution with no keys yet, as start-up leaves it.
inline bool openTestGraphics() {
  installKeys("");
  int driver = VGA;
  int mode = VGAHI;
  initgraph(driver, mode, "");
  return graphresult() == grOk && inGraphicsMode();
}
