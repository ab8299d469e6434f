// The box a window or the page shows over its last picture when the program stops with a
// run-time error: a title, the message, an OK button, in the program's font. Drawn into a
// picture of colour numbers, so that every host shows the same box.
#pragma once

// Where the OK button lies, in the picture's own pixels (both corners included).
struct MessageBoxButton {
  int left, top, right, bottom;
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Draws the box centred on `pixels` (`width` x `height` colour numbers, a row after row).
// The message's lines are split at '\n' and wrapped at blanks to the box's width; the
// first line is in white, those after it (a hint for the user) in yellow.
MessageBoxButton drawMessageBox(unsigned char* pixels, int width, int height, const char* title,
                                const char* message);

// The visible screen (the surface, or the text screen) into `pixels` (640 x 480 at most;
// `width` and `height` set), with the box of `programName`'s stop over it: what a host
// shows when the program ends with `message`.
MessageBoxButton composeEndMessage(unsigned char* pixels, int& width, int& height,
                                   const char* programName, const char* message);
