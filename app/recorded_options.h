// Recordings that carry their options: --record FILE writes FILE.args beside the keys,
// the options and settings in force, one per line; --replay FILE starts the program again
// headless with them and with FILE as its keys.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

// The lines of FILE.args for a session started with `cli`: "--set=NAME=VALUE" for each
// setting, "--edit-patterns=FILE" for the editor on a file of the current folder,
// "--workspace" for the start screen on the default folder, then "--" and the program's
// arguments when there are any: only lines that --replay takes (recordedOptionLine).
// Window settings and the session's own outputs are left out: a replay chooses its own;
// an editor's file elsewhere and a folder of one's own are added to `left`, as options.
std::vector<std::string> recordedOptions(const CommandLine& cli, std::vector<std::string>* left = nullptr);
// Writes them to `recordFile` + ".args" (whole, in place of the old one, keeping its
// mode), and says on standard error which options a replay must be given again; false
// with the reason.
bool writeRecordedOptions(const std::string& recordFile, const CommandLine& cli, std::string& error);

// --replay FILE: the command line to parse instead of the one given, with FILE made the
// standard input. `words` gets argv[0], "--headless", the lines of FILE.args and then the
// given words; `missingArgs` is set (and the options of FILE.args are none) when FILE.args
// does not exist. False with the reason when FILE or FILE.args is not a plain file that
// can be read, or FILE.args holds a line that --record does not write (its number said).
bool prepareReplay(const std::string& replayFile, int argc, char** argv, std::vector<std::string>& words,
                   bool& missingArgs, std::string& error);
