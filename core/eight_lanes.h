// Eight lanes of doubles, singles and 64-bit words, for the networks' sums carried side by
// side: the compiler puts them in the machine's vector registers where it has them.
#pragma once

#include <cstdint>

using EightDoubles = double __attribute__((vector_size(64)));
using EightFloats = float __attribute__((vector_size(32)));
using EightUnsigned = std::uint64_t __attribute__((vector_size(64)));

// Whether any lane has its top bit set: a lane's test noted without a branch on the way.
[[gnu::always_inline]] inline bool anyTopBit(const EightUnsigned& lanes) {
  std::uint64_t any = 0;
  for (int k = 0; k < 8; ++k) any |= lanes[k];
  return any >> 63 != 0;
}

// Whether the machine has vector registers for the lanes at all: without them the
// compiler spells out every lane, which costs more than one lane at a time with its rare
// cases on a branch.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
#define ZORVANE_VECTOR_LANES 1
#else
#define ZORVANE_VECTOR_LANES 0
#endif

// A function built for each width of vector registers of x86-64, the widest that the
// processor has chosen at start. Not with clang 14, which leaves out a clone that its own
// unit does not call.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones)
#define ZORVANE_WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#endif
#ifndef ZORVANE_WIDEST_VECTORS
#define ZORVANE_WIDEST_VECTORS
#endif
