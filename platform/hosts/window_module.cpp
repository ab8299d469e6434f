// The entry of the window module (window_backend.cpp built as a shared module): the
// programs look it up by this unmangled name when a window is to be opened.
#include "platform/hosts/window_backends.h"

extern "C" Backend* zorvaneWindowBackend(const BackendOptions* options) {
  return makeSdlWindowBackend(*options).release();
}
