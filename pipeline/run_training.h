// The Run command: the Network 1 pass over the training set, the Network 2 epochs, and
// the test recall pass, handing data to each other only through the files.
#pragma once

void runTraining();
void beginPattern();
void openNetwork1Files();
void closeNetwork1Files();
void openNetwork2Files();
void closeNetwork2Files();
void readNetwork2Pattern();
void recallTestSet();
void openTestFiles();
void closeTestFiles();
