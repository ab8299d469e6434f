#include "screens/key_wait.h"

#include "platform/picture/graphics.h"
#include "platform/system/backend.h"
#include "platform/system/console.h"
#include "platform/system/ways_out.h"

namespace {

[[noreturn]] void stopAfterGraphicsError() { stopProgram(1); }

}  // namespace

void ringBell() {
  writeText('\a');
  writeLineEnd();
}

void waitForKey() {
  while (!keyPressed()) {
  }
  // Any other key is dropped; lastKey keeps what the menu read.
  if (readKey() == kKeyEscape) endAtKeyWait();
}

void endAtKeyWait() {
  closegraph();
  writeText("All done.");
  writeLineEnd();
  stopProgram(1);
}

void checkGraphics(std::int16_t result) {
  if (result == grOk) return;
  writeText("Graphics error: ");
  writeText(grapherrormsg(result));
  writeLineEnd();
  // The library's message is the standard text; the window system's reason and what to
  // do about it follow.
  const char* detail = graphicsFailureDetail();
  if (detail != nullptr && detail[0] != '\0') {
    writeText("No window could be opened (");
    writeText(detail);
    writeText("); run with --headless to use Zorvane without a display.");
    writeLineEnd();
    writeText("Press Return to end.");
    writeLineEnd();
  }
  // The key that ends this wait may be the end of the key input itself.
  setEndOfInputHandler(stopAfterGraphicsError);
  while (!keyPressed()) {
  }
  readKey();
  stopProgram(1);
}
