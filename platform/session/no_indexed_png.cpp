// A build without the PNG library writes no pictures: the page reads its canvas itself.
#include "platform/session/indexed_png.h"

bool writeIndexedPng(const std::string&, const unsigned char*, int, int) { return false; }
bool encodeIndexedPng(const unsigned char*, int, int, std::vector<unsigned char>& png) {
  png.clear();
  return false;
}
