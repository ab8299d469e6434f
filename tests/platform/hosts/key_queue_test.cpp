// The window's key queue keeps keys typed ahead, in order and each key whole.
#include "platform/hosts/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/system/console.h"

namespace {

std::vector<int> drain(KeyQueue& queue) {
  std::vector<int> keys;
  while (!queue.empty()) keys.push_back(queue.pop());
  return keys;
}

// Typed ahead, the keys come out in order, also round the end of the ring; a full queue
// drops the newest key whole, never half of an extended key.
TEST(KeyQueue, KeepsTheOrderAndDropsTheNewestKeyWholeWhenFull) {
  KeyQueue queue;
  EXPECT_TRUE(queue.empty());
  const unsigned char up[] = {0, kScanUp};
  std::vector<int> expected;
  for (int i = 0; i < KeyQueue::kSize - 1; ++i) {
    const unsigned char key = static_cast<unsigned char>('a' + i % 26);
    queue.push(&key, 1);
    expected.push_back(key);
  }
  queue.push(up, 2);  // one byte free: the extended key is dropped
  const unsigned char last = 'z';
  queue.push(&last, 1);  // fills the queue
  expected.push_back('z');
  queue.push(&last, 1);  // full: dropped
  EXPECT_EQ(drain(queue), expected);

  // Round the end: the ring's start has moved on by the 64 keys taken.
  const unsigned char a = 'A';
  queue.push(&a, 1);
  queue.push(up, 2);
  EXPECT_EQ(drain(queue), (std::vector<int>{'A', 0, kScanUp}));
  for (int i = 0; i < KeyQueue::kSize / 2; ++i) queue.push(up, 2);
  queue.push(&a, 1);  // dropped
  EXPECT_EQ(drain(queue).size(), static_cast<std::size_t>(KeyQueue::kSize));

  queue.push(&a, 1);
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

}  // namespace
