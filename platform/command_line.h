// The command line: our own options (all beginning with --) are taken out first; what
// remains are the program's own arguments (its /H rule looks at the first of them).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool batch = false;
  std::string screenshotDirectory;
  BackendOptions window;
  // Keeping the session: --record FILE, --gif FILE, --gif-every N.
  std::string recordFile;
  std::string gifFile;
  int gifEvery = 0;
  std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE, in order
  std::vector<char*> arguments;  // the rest, argv[0] first
};

// Returns false with a message for a bad or unknown option (the caller prints the
// message and the usage and exits with code 2).
bool parseCommandLine(int argc, char** argv, CommandLine& out, std::string& error);
const char* usageText();
