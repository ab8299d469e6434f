// --gif in a build without giflib (the web page): the option is refused at the start, so
// no frame is ever asked for.
#include "platform/session/gif_recording.h"

bool startGifRecording(const std::string&, bool, int, std::string& error) {
  error = "this build writes no GIF";
  return false;
}
bool gifRecording() { return false; }
void gifPresented(const unsigned char*, int, int) {}
void gifKeyWait(const unsigned char*, int, int) {}
void gifAnimationStep() {}
void finishGifRecording() {}
