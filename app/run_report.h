// --report FILE.html: a Run as one self-contained page for a lesson or a lab book: the
// parameters, every pattern beside its hidden representation and its class as pictures in
// the program's palette, the summary, and the 64 weights of every Network 1 unit as an
// 8 x 8 picture. The pictures are inlined PNGs; the page fetches nothing.
#pragma once

#include <string>
#include <vector>

// Standard base64 with padding, for data: addresses.
std::string base64(const std::vector<unsigned char>& bytes);
// The 4096 values of a weight dump in thousandths, unit-major; missing values are 0, as
// the Run's own reader has them. False with the reason for a value that is no weight.
bool readWeightDump(const std::string& path, std::vector<long long>& thousandths, std::string& reason);
// The colour number of a weight on its unit's scale: 0 (black) for nothing up to 15
// (white) for the unit's largest weight, through the palette's warm colours.
int weightColour(long long weight, long long largest);

// The page of the Run in the current folder, written through a temporary file and renamed
// over `file` only when complete; the exit code (1 when a file of the Run is missing or the
// page cannot be written).
int runReportTool(const char* programName, const std::string& file);
