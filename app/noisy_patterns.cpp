/*
 * Turns the texts of --flip and --seed into integers and flips pattern cells by a seeded 64-bit
 * generator. runNoisyPatterns parses both texts first, then asks whether the source file is
 * refused, and only after that reads, flips and writes. The chance is held as an integer
 * threshold, so no floating-point rounding can decide which cells flip.
 */
#include "app/noisy_patterns.h"

#include <cstdio>

namespace {
__extension__ using Wide = unsigned __int128;
}  // namespace

std::uint64_t NoiseGenerator::next() {
  state_ += 0x9E3779B97F4A7C15u;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

bool parseFlipChance(std::string_view text, FlipChance& chance) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  constexpr std::size_t kMostDecimals = 19;  // 10^19 < 2^64: the products below fit 128 bits
  // A lone "." has no digit and is refused, as is "00.5" with its two digits before the point. A
  // second point lands in the decimals and fails the digit test below.
  if (whole.size() + decimals.size() == 0 || whole.size() > 1 || decimals.size() > kMostDecimals) {
    return false;
  }
  for (const std::string_view part : {whole, decimals}) {
    for (const char digit : part) {
      if (digit < '0' || digit > '9') return false;
    }
  }
  std::uint64_t numerator = 0, denominator = 1;
  for (const char digit : decimals) {
    numerator = numerator * 10 + static_cast<std::uint64_t>(digit - '0');
    denominator *= 10;
  }
  // P = 1 would need the threshold 2^64, one more than 64 bits hold, hence the separate flag.
  if (whole == "1") {
    if (numerator != 0) return false;  // above 1
    chance = FlipChance{true, 0};
    return true;
  }
  if (!whole.empty() && whole != "0") return false;
  // The numerator is below the denominator here, so the quotient is below 2^64 and the cast loses
  // nothing: "0.5" gives 5 * 2^64 / 10 = 2^63.
  const Wide scaled = (static_cast<Wide>(numerator) << 64) / denominator;
  chance = FlipChance{false, static_cast<std::uint64_t>(scaled)};
  return true;
}

bool parseSeed(std::string_view text, std::uint64_t& seed) {
  // 2^64 - 1 has 20 digits, and leading zeros count towards that length. Twenty digits cannot
  // overflow the 128-bit value, so one range test after the loop is enough.
  if (text.empty() || text.size() > 20) return false;
  Wide value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + static_cast<unsigned>(digit - '0');
  }
  if (value > UINT64_MAX) return false;
  seed = static_cast<std::uint64_t>(value);
  return true;
}

PatternList noisyCopy(const PatternList& patterns, FlipChance chance, std::uint64_t seed) {
  NoiseGenerator generator(seed);
  PatternList copy = patterns;
  for (Pattern& pattern : copy) {
    for (auto& row : pattern.on) {
      for (bool& cell : row) {
        // The draw is taken whatever the chance, so with one seed a cell flipped at 0.05 is
        // flipped at 0.1 too.
        const std::uint64_t draw = generator.next();
        if (chance.always || draw < chance.below) cell = !cell;
      }
    }
  }
  return copy;
}

int runNoisyPatterns(const char* file, std::string_view flip, std::string_view seed,
                     const std::string& output) {
  FlipChance chance;
  std::uint64_t start = 0;
  if (!parseFlipChance(flip, chance)) {
    std::fprintf(stderr, "--noisy needs --flip P, a probability from 0 to 1 such as 0.05\n");
    return 2;
  }
  if (!parseSeed(seed, start)) {
    std::fprintf(stderr, "--noisy needs --seed S, a whole number from 0 to 18446744073709551615\n");
    return 2;
  }
  const std::string refused = refusedPatternSource(file, true);
  if (!refused.empty()) {
    std::fprintf(stderr, "%s; nothing is written\n", refused.c_str());
    return 1;
  }
  writePatternsTo(output, noisyCopy(readPatternsForTool(file).patterns, chance, start));
  return 0;
}
