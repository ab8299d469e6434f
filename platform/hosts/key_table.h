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

// Keys typed while the program computes wait here until it reads them.
class KeyQueue {
 public:
  static constexpr int kSize = 64;  // bytes

  bool empty() const { return count_ == 0; }
  void clear() { head_ = count_ = 0; }
  // The bytes of one key press go in together or not at all: a full queue drops the
  // newest key, never half of an extended key.
  void push(const unsigned char* bytes, int length) {
    if (count_ + length > kSize) return;
    for (int i = 0; i < length; ++i) keys_[(head_ + count_++) % kSize] = bytes[i];
  }
  int pop() {
    const int key = keys_[head_];
    head_ = (head_ + 1) % kSize;
    --count_;
    return key;
  }

 private:
  unsigned char keys_[kSize] = {};
  int head_ = 0;
  int count_ = 0;
};
