// --record FILE: every key byte readKey returns, in order, in the headless encoding (an
// extended key as 0 and its scan code), so that the file given as standard input to a
// headless program replays the session.
#pragma once

#include <string>

// Creates (or empties) the file; false with the reason when it cannot.
bool startKeyRecording(const std::string& path, std::string& error);
// Written at once, so that the recording holds every key however the program ends.
void recordKey(char key);
