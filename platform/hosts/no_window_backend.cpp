// The backend of a window that cannot be opened: opening fails with the reason, so the
// program falls back to headless keys and reports the failure as a graphics error. A build
// without a window system has only this one.
#include "platform/hosts/window_backends.h"

#include <utility>

namespace {

class NoWindowBackend final : public Backend {
 public:
  explicit NoWindowBackend(std::string reason) : reason_(std::move(reason)) {}
  bool open(std::string& error) override {
    error = reason_;
    return false;
  }
  void close() override {}
  bool keyWaiting() override { return true; }
  int nextKey() override { return -1; }
  void present() override {}
  void bell() override {}

 private:
  std::string reason_;
};

}  // namespace

std::unique_ptr<Backend> makeNoWindowBackend(std::string reason) {
  return std::make_unique<NoWindowBackend>(std::move(reason));
}
