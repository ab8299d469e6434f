// The run-time errors: their numbers and their short names.
#pragma once

// Error numbers of the run-time error report.
enum RuntimeError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kInvalidNumericFormat = 106,
  kDivisionByZero = 200,
  kFloatingPointOverflow = 205,
};

// The short name of an error number, for the LOCATION of a report ("file not found");
// "unknown error" for a number without one.
const char* runtimeErrorName(int errorNumber);
