// Test support for the editor and viewer tests: a backend whose keys come from a string
// and which keeps a copy of both screens each time the program takes a key, so that a
// test can look at every page the program waited on.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/surface.h"
#include "platform/text_screen.h"

class ScriptedBackend : public Backend {
 public:
  struct Screens {
    Surface graphics;
    TextScreen text;
  };

  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override { return true; }  // a key, or the end of the script, waits
  int nextKey() override {
    taken_.push_back(std::make_unique<Screens>(Screens{screenSurface(), textScreen()}));
    if (position_ >= keys_.size()) return -1;
    return static_cast<unsigned char>(keys_[position_++]);
  }
  void present() override {}
  void bell() override {}

  void script(std::string keys) {
    keys_ = std::move(keys);
    position_ = 0;
    taken_.clear();
  }
  // The screens as they were when key n (from 0) was asked for.
  int keysAsked() const { return static_cast<int>(taken_.size()); }
  const Screens& atKey(int n) const { return *taken_.at(static_cast<std::size_t>(n)); }
  std::size_t keysLeft() const { return keys_.size() - position_; }

 private:
  std::string keys_;
  std::size_t position_ = 0;
  std::vector<std::unique_ptr<Screens>> taken_;
};

// Installed on first use and kept for the whole test program.
inline ScriptedBackend& scriptedBackend() {
  static ScriptedBackend* installed = [] {
    auto owned = std::make_unique<ScriptedBackend>();
    ScriptedBackend* raw = owned.get();
    installBackend(std::move(owned));
    return raw;
  }();
  return *installed;
}

// The graphics mode open in VGA high resolution, as start-up leaves it.
inline bool openTestGraphics() {
  scriptedBackend();
  int driver = VGA;
  int mode = VGAHI;
  initgraph(driver, mode, "");
  return graphresult() == grOk && inGraphicsMode();
}

// Death tests read what the dying program wrote to standard error; the program's last
// words go to standard output, so they are sent along there.
inline void sendStandardOutputToError() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}
