// Screenshots: when a directory is set, each wait for a key whose screen differs from the
// last picture saves DIR/0001.png, DIR/0002.png, ...
#pragma once

#include <string>

void setScreenshotDirectory(const std::string& directory);
// Called when the program starts to wait for a key (the key-wait hook of the console):
// a picture when something was drawn, and the GIF's frame of the wait.
void noteKeyWait();
