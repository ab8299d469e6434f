// The keys that reach the program as no text, for every backend that has a keyboard: an
// extended key as 0 and then its scan code, the others as one control character. A key
// is known by its USB usage number (the numbering of the window system's scancodes) or by
// the name a web page's keyboard event gives it as `code`; both lead to the same entry.
#pragma once

#include <string_view>

struct KeyBytes {
  unsigned char bytes[2] = {};
  int length = 0;  // 0: no key for the program
};

// With Num Lock on, the keypad's digits and point come as text, not from here.
KeyBytes translateKeyUsage(int usage, bool numLock);
KeyBytes translateKeyCode(std::string_view code, bool numLock);
// Ctrl and a letter give the letter's control code, which no text carries.
KeyBytes controlLetter(char letter);
