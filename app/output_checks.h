// The files a command line names to be written, held to the writers' rule (file_rules.h)
// before anything runs: --export's picture, --output, --report, --sweep-png, --gif and
// --record with its FILE.args. The editor, --fix-line-ends and the screenshots hold each
// file they write to it themselves.
#pragma once

#include <string>

#include "app/command_line.h"

// The first refusal, or "" when every named file may be written.
std::string refusedDestination(const CommandLine& cli);
