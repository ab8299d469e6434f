// The random start weights: the program's own linear congruential generator, seeded
// with 0 at every initialisation, and the rows scaled to sum to `normalization`.
#pragma once

#include <cstdint>

#include "core/six_byte_real.h"

// The draw seed / 2^20 of the seed before it advances; advances the seed.
SixByteReal nextRandom(std::int32_t& seed);
void initRandomWeights();
void restoreWeights();
