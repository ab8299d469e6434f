// The one key table of the window and the page: a key found by its usage number and by
// its page name gives the same bytes.
#include "platform/hosts/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/console.h"

namespace {

std::vector<int> bytes(const KeyBytes& key) { return {key.bytes, key.bytes + key.length}; }

struct KeyCase {
  int usage;
  const char* code;
  bool numLock;
  std::vector<int> expected;
};

TEST(KeyTable, UsageNumberAndPageNameGiveTheSameBytes) {
  const KeyCase cases[] = {
      {0x28, "Enter", false, {kKeyReturn}},
      {0x58, "NumpadEnter", true, {kKeyReturn}},
      {0x29, "Escape", false, {kKeyEscape}},
      {0x2A, "Backspace", false, {kKeyBackspace}},
      {0x2B, "Tab", false, {9}},
      {0x52, "ArrowUp", true, {0, kScanUp}},
      {0x51, "ArrowDown", false, {0, kScanDown}},
      {0x4F, "ArrowRight", false, {0, kScanRight}},
      {0x4E, "PageDown", false, {0, kScanPageDown}},
      {0x4C, "Delete", false, {0, kScanDelete}},
      {0x3A, "F1", false, {0, kScanF1}},
      {0x43, "F10", false, {0, kScanF1 + 9}},
      // The keypad without Num Lock moves; with it, its digits come as text.
      {0x60, "Numpad8", false, {0, kScanUp}},
      {0x59, "Numpad1", false, {0, kScanEnd}},
      {0x63, "NumpadDecimal", false, {0, kScanDelete}},
      {0x60, "Numpad8", true, {}},
      {0x62, "Numpad0", true, {}},
      // Keys the program has no code for.
      {0x04, "KeyA", false, {}},
      {0x44, "F11", false, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(bytes(translateKeyUsage(c.usage, c.numLock)), c.expected) << c.code;
    EXPECT_EQ(bytes(translateKeyCode(c.code, c.numLock)), c.expected) << c.code;
  }
  // The second Return of some keyboards has no page name; an empty name is no key.
  EXPECT_EQ(bytes(translateKeyUsage(0x9E, false)), std::vector<int>{kKeyReturn});
  EXPECT_EQ(bytes(translateKeyCode("", false)), std::vector<int>{});
}

TEST(KeyTable, ControlLettersGiveTheirControlCodes) {
  EXPECT_EQ(bytes(controlLetter('a')), std::vector<int>{1});
  EXPECT_EQ(bytes(controlLetter('Z')), std::vector<int>{26});
  EXPECT_EQ(bytes(controlLetter('c')), std::vector<int>{3});
  EXPECT_EQ(bytes(controlLetter('1')), std::vector<int>{});
  EXPECT_EQ(bytes(controlLetter('[')), std::vector<int>{});
}

}  // namespace
