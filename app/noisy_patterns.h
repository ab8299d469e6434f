// Noisy copies of a pattern set, the same on every machine for the same seed: a test set
// that can be made again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/pattern_files.h"

// splitmix64: the state advances by 0x9E3779B97F4A7C15 per draw, and the draw is the new
// state z mixed as z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9, z = (z ^ z >> 27) *
// 0x94D049BB133111EB, z ^ z >> 31, all modulo 2^64. Fixed for good: a seed must give the
// same file in every later version.
class NoiseGenerator {
 public:
  explicit NoiseGenerator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();

 private:
  std::uint64_t state_;
};

// A probability P from 0 to 1 in decimal ("0.05", "1", ".5", up to 19 decimals) as the
// threshold floor(P * 2^64) that a draw must stay below; P = 1 flips every cell. False for
// text that is no such number.
struct FlipChance {
  bool always = false;
  std::uint64_t below = 0;
};
bool parseFlipChance(std::string_view text, FlipChance& chance);
// A seed: a whole number from 0 to 2^64 - 1 in decimal.
bool parseSeed(std::string_view text, std::uint64_t& seed);

// Every cell of every pattern, row by row and pattern by pattern, takes one draw and is
// flipped when the draw is below the threshold.
PatternList noisyCopy(const PatternList& patterns, FlipChance chance, std::uint64_t seed);

// --noisy FILE --flip P --seed S [--output OUT]: the copy on standard output or in OUT;
// the exit code.
int runNoisyPatterns(const char* file, std::string_view flip, std::string_view seed,
                     const std::string& output);
