// The standard 16-colour palette. Everything that draws works with the colour numbers;
// the palette is applied only when a picture is shown or saved.
#pragma once

// The colour numbers by name, as every drawing call takes them.
enum Colour : int {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};

// The colours as 0xRRGGBB.
extern const unsigned int kPalette[16];
