// The window's icon, the installed 32 px one, as RGBA bytes row by row: the build writes
// them from desktop/icons/zorvane-32.rgba (made by tools/make-window-icon from the PNG).
#pragma once

constexpr int kWindowIconSize = 32;
extern const unsigned char kWindowIcon[kWindowIconSize * kWindowIconSize * 4];
