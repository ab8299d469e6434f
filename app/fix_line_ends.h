// --fix-line-ends FILE...: pattern files rewritten in place with CR LF line ends, the line
// ends a Run reads; each file whole or not at all. Only a pattern file as --check judges
// it; a link's target is rewritten; a file with other hard links, a read-only file, and
// a file changed while it is rewritten are left as they are.
#pragma once

#include <string>
#include <vector>

// Says on standard output what it changed in each file, on standard error what it could
// not; the exit code (1 when a file could not be fixed, 2 with no file named).
int runFixLineEnds(const std::vector<std::string>& files);
