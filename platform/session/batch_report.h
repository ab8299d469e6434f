// What a --batch run tells standard error: on a terminal one progress line, rewritten as
// the Run goes (pass, pattern, epoch, elapsed time); terminal or not, at the end of the
// Run one line with the files it wrote and the folder they are in.
#pragma once

// Installs the report (a Run progress listener and a clean-up). `programName` starts
// each line.
void startBatchReport(const char* programName);
