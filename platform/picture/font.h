// The program's one 8 x 8 font, for the surface's texts, the text screen's cells and the
// error box.
#pragma once

#include <cstdint>

// The row bits of a character's glyph, the top row first and the leftmost pixel in the
// highest bit. Characters outside 32..126 draw as blanks.
const std::uint8_t* fontGlyph(unsigned char character);
