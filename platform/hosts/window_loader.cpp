// The window of the programs. The window backend and the window system it needs
// live in a module that is loaded only here, when a window is to be opened: a headless or
// batch start, or --help, loads none of it. The module takes the platform layer from the
// program, which exports it.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/hosts/window_backends.h"
#include "platform/system/program_folder.h"

#ifndef ZORVANE_WINDOW_MODULE_DIR
#define ZORVANE_WINDOW_MODULE_DIR "../lib/zorvane"
#endif

namespace {

constexpr const char* kModuleName = "zorvane-window.so";
constexpr const char* kEntryName = "zorvaneWindowBackend";
using Entry = Backend* (*)(const BackendOptions*);

}  // namespace

std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options) {
  // Beside the program in the build folder, in its library folder when installed. The
  // places follow from where the program itself lies, never from the environment.
  const std::string folder = programFolder();
  std::string reason = std::string(kModuleName) + " was found neither beside the program nor in " +
                       folder + ZORVANE_WINDOW_MODULE_DIR;
  for (const std::string& place :
       {folder + kModuleName, folder + ZORVANE_WINDOW_MODULE_DIR "/" + kModuleName}) {
    if (folder.empty() || ::access(place.c_str(), F_OK) != 0) continue;
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reason = std::string("the window module cannot be loaded: ") + ::dlerror();
      continue;
    }
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, kEntryName));
    if (entry == nullptr) {
      reason = place + " is no window module";
      continue;
    }
    return std::unique_ptr<Backend>(entry(&options));
  }
  return makeNoWindowBackend(reason);
}
