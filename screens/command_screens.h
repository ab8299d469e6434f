// The fixed screens of the command level (title, menu, help) and the status line with
// the frame round the work area that every graphics screen uses.
#pragma once

void showStatus(const char* text);
void drawScreenFrame();
void setFullViewport();
void showDate();
void drawTitleScreen();
void drawCommandScreen();
void showHelp();
