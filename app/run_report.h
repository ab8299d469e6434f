// --report FILE.html: a Run as one self-contained page for a lesson or a lab book: what
// disagrees with the Run, the parameters, the classes, the patterns by class beside their
// hidden representations and outputs as pictures in the program's palette, and the 64
// weights of every Network 1 unit as an 8 x 8 picture on one scale with its legend, the
// units that won marked. The pictures are inlined PNGs; the page fetches nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// At most this many training and as many test patterns are drawn; the counts count all.
constexpr std::size_t kMostDrawnPatterns = 256;

// Standard base64 with padding, for data: addresses.
std::string base64(const std::vector<unsigned char>& bytes);
// The 4096 values of a weight dump in thousandths, unit-major; missing values are 0, as
// the Run's own reader has them. False with the reason for a value that is no weight.
bool readWeightDump(const std::string& path, std::vector<long long>& thousandths, std::string& reason);
// The colour number of a weight on the scale up to `largest`: black for nothing up to white
// for the largest, through palette colours each lighter than the one before.
int weightColour(long long weight, long long largest);

// The page of the Run in the current folder, renamed over `file` only when complete (a
// device or a pipe is written directly); the exit code (1 when a file of the Run is missing
// or the page cannot be written).
int runReportTool(const char* programName, const std::string& file);
