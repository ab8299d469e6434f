// The run-time error numbers and what each one tells the user.
#include "platform/system/runtime_errors.h"

namespace {

struct ErrorName {
  int number;
  const char* name;
};

// Searched from the top by runtimeErrorName, so the order does not affect the result as long as
// the numbers differ. A number without a row here is reported as unknown.
constexpr ErrorName kErrorNames[] = {
    {kFileNotFound, "file not found"},
    {kPathNotFound, "path not found"},
    {kTooManyOpenFiles, "too many open files"},
    {kFileAccessDenied, "file access denied"},
    {kDiskReadError, "disk read error"},
    {kDiskWriteError, "disk write error"},
    {kFileNotOpen, "file not open"},
    {kFileNotOpenForInput, "file not open for input"},
    {kFileNotOpenForOutput, "file not open for output"},
    {kInvalidNumericFormat, "invalid numeric format"},
    {kDivisionByZero, "division by zero"},
    {kFloatingPointOverflow, "floating point overflow"},
};

}  // namespace

const char* runtimeErrorName(int errorNumber) {
  for (const ErrorName& entry : kErrorNames) {
    if (entry.number == errorNumber) return entry.name;
  }
  // The result is never null, and it points to a string literal, so callers may keep it and must
  // not free it.
  return "unknown error";
}

