/*
 * Turns a key press into the one or two bytes the program reads for it. Both lookups search one
 * constant table, by usage number or by name, and hand the entry found to a shared helper that
 * builds the bytes; letters held with Ctrl are computed instead. Nothing is kept between calls,
 * and a length of 0 tells the caller that the press gives no key.
 */
#include "platform/hosts/key_table.h"

#include "platform/system/console.h"

namespace {

struct KeyTranslation {
  int usage;
  std::string_view code;
  unsigned char key;
  bool extended;
  bool keypadWithoutNumLock;  // the keypad's second meaning, as on the classic keyboard
};

constexpr unsigned char kReturn = static_cast<unsigned char>(kKeyReturn);

// The search takes the first match, so a usage number or name must not appear twice. F-keys count
// up from F1: F10 is 59 + 9 = 68.
constexpr KeyTranslation kKeyTable[] = {
    {0x28, "Enter", kReturn, false, false},
    {0x58, "NumpadEnter", kReturn, false, false},
    {0x9E, "", kReturn, false, false},  // the second Return of some keyboards
    {0x29, "Escape", static_cast<unsigned char>(kKeyEscape), false, false},
    {0x2A, "Backspace", static_cast<unsigned char>(kKeyBackspace), false, false},
    {0x2B, "Tab", 9, false, false},
    {0x52, "ArrowUp", kScanUp, true, false},
    {0x51, "ArrowDown", kScanDown, true, false},
    {0x50, "ArrowLeft", kScanLeft, true, false},
    {0x4F, "ArrowRight", kScanRight, true, false},
    {0x4A, "Home", kScanHome, true, false},
    {0x4D, "End", kScanEnd, true, false},
    {0x4B, "PageUp", kScanPageUp, true, false},
    {0x4E, "PageDown", kScanPageDown, true, false},
    {0x49, "Insert", kScanInsert, true, false},
    {0x4C, "Delete", kScanDelete, true, false},
    {0x3A, "F1", kScanF1 + 0, true, false},
    {0x3B, "F2", kScanF1 + 1, true, false},
    {0x3C, "F3", kScanF1 + 2, true, false},
    {0x3D, "F4", kScanF1 + 3, true, false},
    {0x3E, "F5", kScanF1 + 4, true, false},
    {0x3F, "F6", kScanF1 + 5, true, false},
    {0x40, "F7", kScanF1 + 6, true, false},
    {0x41, "F8", kScanF1 + 7, true, false},
    {0x42, "F9", kScanF1 + 8, true, false},
    {0x43, "F10", kScanF1 + 9, true, false},
    {0x60, "Numpad8", kScanUp, true, true},
    {0x5A, "Numpad2", kScanDown, true, true},
    {0x5C, "Numpad4", kScanLeft, true, true},
    {0x5E, "Numpad6", kScanRight, true, true},
    {0x5F, "Numpad7", kScanHome, true, true},
    {0x59, "Numpad1", kScanEnd, true, true},
    {0x61, "Numpad9", kScanPageUp, true, true},
    {0x5B, "Numpad3", kScanPageDown, true, true},
    {0x62, "Numpad0", kScanInsert, true, true},
    {0x63, "NumpadDecimal", kScanDelete, true, true},
};

KeyBytes bytesOf(const KeyTranslation& entry, bool numLock) {
  KeyBytes result;
  // Numpad8 gives 0, 72 with Num Lock off and nothing with it on.
  if (entry.keypadWithoutNumLock && numLock) return result;
  // The 0 must go first: the line editor takes it as the sign to read and drop the scan code after
  // it.
  if (entry.extended) result.bytes[result.length++] = 0;
  result.bytes[result.length++] = entry.key;
  return result;
}

}  // namespace

KeyBytes translateKeyUsage(int usage, bool numLock) {
  for (const KeyTranslation& entry : kKeyTable) {
    if (entry.usage == usage) return bytesOf(entry, numLock);
  }
  return {};
}

KeyBytes translateKeyCode(std::string_view code, bool numLock) {
  // An empty name finds no key, whatever the table holds.
  if (code.empty()) return {};
  for (const KeyTranslation& entry : kKeyTable) {
    if (entry.code == code) return bytesOf(entry, numLock);
  }
  return {};
}

KeyBytes controlLetter(char letter) {
  KeyBytes result;
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return result;
  // Results run from 1 to 26, so some equal other keys: M gives 13, the same as Return, and H
  // gives 8, the same as Backspace.
  result.bytes[0] = static_cast<unsigned char>(letter - 'a' + 1);
  result.length = 1;
  return result;
}
