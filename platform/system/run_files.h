// The names of a Run's files in the current folder: the two pattern sets it reads and the
// nine files it writes, for the Run, the results viewer and everything that looks at them.
#pragma once

// The pattern sets the user prepares.
constexpr const char* kTrainingSetFile = "anninn1.dat";
constexpr const char* kTestSetFile = "anntest1.dat";

// Network 1 on the training set: its firing report, the winners, the last weights.
constexpr const char* kTrainingTraceFile = "anntr1.rap";
constexpr const char* kTrainingHiddenFile = "annhid1.dat";
constexpr const char* kTrainingWeightsFile = "anntr1.wei";
// Network 2's last epoch: its firing report, the classes, then its weights.
constexpr const char* kTrainingOutputTraceFile = "annout1.rap";
constexpr const char* kTrainingOutputFile = "annout1.dat";
constexpr const char* kNetwork2WeightsFile = "anntr2.wei";
// The test pass: Network 1's firing report and winners, then Network 2's classes.
constexpr const char* kTestTraceFile = "anntr2.rap";
constexpr const char* kTestHiddenFile = "annhid2.dat";
constexpr const char* kTestOutputFile = "annout2.dat";
