// Where the running program lies: what comes with it (the window module, the examples)
// is found from there, never from the environment.
#pragma once

#include <string>

// The folder of the running program, with a slash at its end; empty if unknown.
std::string programFolder();
