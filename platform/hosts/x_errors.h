// The window system's errors, which Xlib's own handlers answer by ending the process
// (exit(1)) from inside the window system: under a window manager an error about a
// window it has already taken away is common while the window closes.
#pragma once

// Installs our handlers in the X library if the window system has loaded it; nothing
// elsewhere (no X). A protocol error is passed over; a lost display stops the program
// with the close button's exit code.
void handleXErrors();

// Runs `close(context)`; a lost display ends it early instead of the process. Returns
// false when the display was lost (then nothing more may be asked of the window system).
bool closeDespiteXErrors(void (*close)(void*), void* context);
