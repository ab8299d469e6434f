// Indexed PNG pictures of colour numbers with the standard palette.
#pragma once

#include <string>

// False on failure (and always in a build without the PNG library).
bool writeIndexedPng(const std::string& path, const unsigned char* pixels, int width,
                     int height);
