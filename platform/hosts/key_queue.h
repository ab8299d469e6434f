// KeyQueue: the fixed ring between a window's events and the program's key reads, so
// that keys typed while the program computes are neither lost nor split.
#pragma once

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
