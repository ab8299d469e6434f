// --gif FILE: an animated picture of the session, 640 x 480 in the 16 colours, each frame
// only the rectangle that changed. In the window the frames are the pictures as shown,
// at most one per display frame, each held as long as it was watched; headless a frame
// at every key wait whose screen changed (held 1 s) and, with --gif-every N, after every
// N steps the networks show (held 40 ms).
#pragma once

#include <string>

// Creates the file; false with the reason when it cannot. `watched`: the window's timing.
bool startGifRecording(const std::string& path, bool watched, int everySteps,
                       std::string& error);
bool gifRecording();

// The window shows this picture (colour numbers; 640 x 480 or the text screen's 640 x 400).
void gifPresented(const unsigned char* pixels, int width, int height);
// A key wait on a screen drawn on since the last one, with its picture.
void gifKeyWait(const unsigned char* pixels, int width, int height);
// A step of the networks; every N-th picture is taken from the visible screen.
void gifAnimationStep();
// Writes the last frame and closes the file (part of every way out).
void finishGifRecording();
