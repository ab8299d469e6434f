// The standard 16-colour palette. Everything that draws works with the colour numbers;
// the palette is applied only when a picture is shown or saved.
#pragma once

// The colours as 0xRRGGBB.
extern const unsigned int kPalette[16];
