// The headless backends: nothing is shown. Keys are either the bytes of standard input or,
// for a batch run, a fixed script that runs the training once and stops.
#include <errno.h>
#include <unistd.h>

#include "platform/system/backend.h"
#include "platform/system/command_menu.h"
#include "platform/system/console.h"
#include "platform/system/file_operations.h"

namespace {

// One byte of standard input per key; the end of the input (or a failure to read it)
// ends the key input.
class StandardInputBackend final : public Backend {
 public:
  bool open(std::string&) override { return true; }
  void close() override {}

  // Blocks until a byte is there or the input has ended: either way the wait is over.
  bool keyWaiting() override {
    fill();
    return true;
  }

  int nextKey() override {
    fill();
    if (next_ == held_) return -1;
    return static_cast<unsigned char>(bytes_[next_++]);
  }

  void present() override {}
  void bell() override {}

 private:
  void fill() {
    while (next_ == held_ && !ended_) {
      const ssize_t got = readSome(STDIN_FILENO, bytes_, sizeof bytes_);
      next_ = 0;
      held_ = got > 0 ? static_cast<int>(got) : 0;
      ended_ = got <= 0;
    }
  }

  char bytes_[256];
  int next_ = 0, held_ = 0;
  bool ended_ = false;
};

// The menu keys of a batch run: Downs from the first item to Run and Return, then, once
// the Run is back at the first item, Downs to STOP and Return. A Down is its scan code
// alone: the menu takes each byte on its own, and the 0 before it would match nothing.
struct BatchScript {
  char keys[2 * kMenuStop];
  int length = 0;
};

constexpr BatchScript batchScript() {
  BatchScript script{};
  for (const int item : {kMenuRun, kMenuStop}) {
    for (int below = kMenuHelp; below < item; ++below) script.keys[script.length++] = kScanDown;
    script.keys[script.length++] = kKeyReturn;
  }
  return script;
}

// The keys of a batch run. The menu reads its keys with readKey alone and gets the
// script. Every other wait polls keyPressed first; that poll arms a blank, which the read
// that follows takes, so the waits of the Run never eat a menu key.
class BatchBackend final : public Backend {
 public:
  bool open(std::string&) override { return true; }
  void close() override {}

  bool keyWaiting() override {
    // Once the script is used up the input has ended: no more blanks, so no wait can
    // keep a batch run alive.
    if (next_ < kScript.length) blankArmed_ = true;
    return true;
  }

  int nextKey() override {
    if (blankArmed_) {
      blankArmed_ = false;
      return ' ';
    }
    if (next_ < kScript.length) return static_cast<unsigned char>(kScript.keys[next_++]);
    return -1;
  }

  void present() override {}
  void bell() override {}

 private:
  static constexpr BatchScript kScript = batchScript();
  int next_ = 0;
  bool blankArmed_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<StandardInputBackend>(); }

std::unique_ptr<Backend> makeBatchBackend() { return std::make_unique<BatchBackend>(); }
