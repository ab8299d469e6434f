// Our X error handlers, installed through the X library that the window system has
// already loaded (looked up, never loaded here), so that no X header is needed and a
// build without X has nothing to do.
#include "platform/hosts/x_errors.h"

#include <dlfcn.h>

#include <csetjmp>

#include "platform/system/ways_out.h"

namespace {

using ErrorHandler = int (*)(void* display, void* event);
using IoErrorHandler = int (*)(void* display);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

bool displayLost = false;
bool closing = false;
std::jmp_buf closeJump;

int passOver(void* /*display*/, void* /*event*/) { return 0; }

// Xlib's contract: this handler must not return. While the window closes, the close is
// abandoned; otherwise the program stops with the close button's exit code, its files
// closed, and asks nothing more of the window system.
int displayGone(void* /*display*/) {
  displayLost = true;
  if (closing) std::longjmp(closeJump, 1);
  stopProgram(1);
}

}  // namespace

void handleXErrors() {
  void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return;
  const auto setError = reinterpret_cast<SetErrorHandler>(::dlsym(library, "XSetErrorHandler"));
  const auto setIoError =
      reinterpret_cast<SetIoErrorHandler>(::dlsym(library, "XSetIOErrorHandler"));
  if (setError != nullptr) setError(&passOver);
  if (setIoError != nullptr) setIoError(&displayGone);
  ::dlclose(library);  // only the count taken by the look-up: the library stays loaded
}

bool closeDespiteXErrors(void (*close)(void*), void* context) {
  if (displayLost) return false;
  closing = true;
  if (setjmp(closeJump) == 0) close(context);
  closing = false;
  return !displayLost;
}
