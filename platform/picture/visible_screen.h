// The visible screen composed as colour numbers: what a screenshot, a GIF frame and the
// window show.
#pragma once

// The surface in graphics mode (640 x 480), the text screen rendered in the font
// otherwise (640 x 400), without the cursor. Returns width and height.
void renderVisibleScreen(unsigned char* pixels /* 640 * 480 */, int& width, int& height);
