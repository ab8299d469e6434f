// Indexed PNG pictures of colour numbers with the standard palette.
#pragma once

#include <string>
#include <vector>

// False on failure (and always in a build without the PNG library).
bool writeIndexedPng(const std::string& path, const unsigned char* pixels, int width,
                     int height);
// The same picture as the bytes of a PNG file (for pages that inline their pictures).
bool encodeIndexedPng(const unsigned char* pixels, int width, int height,
                      std::vector<unsigned char>& png);
