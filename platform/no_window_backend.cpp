// makeWindowBackend for a build without a window system: opening always fails, so the
// program falls back to headless keys and reports the failure as a graphics error.
#include "platform/backend.h"

namespace {

class NoWindowBackend final : public Backend {
 public:
  bool open(std::string& error) override {
    error = "this build has no window support";
    return false;
  }
  void close() override {}
  bool keyWaiting() override { return true; }
  int nextKey() override { return -1; }
  void present() override {}
  void bell() override {}
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const BackendOptions&) {
  return std::make_unique<NoWindowBackend>();
}
