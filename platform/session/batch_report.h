// What a --batch run tells standard error: on a terminal one progress line, rewritten as
// the Run goes (pass, pattern, epoch, elapsed time); terminal or not, at the end of the
// Run one line with the files it wrote and the folder they are in.
#pragma once

// --batch: the keys come from the batch backend; STOP then reports whether the Run
// completed.
void setBatchMode(bool on);
bool batchMode();

// Installs the report (a Run progress listener). `programName` starts each line.
void startBatchReport(const char* programName);
// The report's last line, at the program's end (a step of the clean-up).
void finishBatchReport();
