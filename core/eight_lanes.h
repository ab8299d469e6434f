// Eight lanes of doubles, singles and 64-bit words, for the networks' sums carried side by
// side: the compiler puts them in the machine's vector registers where it has them.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/vector_width.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

using EightDoubles = double __attribute__((vector_size(64)));
using EightFloats = float __attribute__((vector_size(32)));
using EightUnsigned = std::uint64_t __attribute__((vector_size(64)));

// Vectors of `Width` doubles and of `Width` 64-bit words: one register of the machine's at
// the chosen width, which the compiler keeps in registers where an eight-lane vector wider
// than the machine's would go through memory piece by piece.
template <int Width>
struct Register {
  typedef double Doubles __attribute__((vector_size(8 * Width)));
  typedef std::uint64_t Unsigned __attribute__((vector_size(8 * Width)));
};

// An eight-lane note folded into a vector of `Width` lanes, the machine's register: a note
// carried from term to term in eight lanes wider than the register went through memory.
template <int Width>
[[gnu::always_inline]] inline void foldInto(typename Register<Width>::Unsigned& notes,
                                            const EightUnsigned& lanes) {
  for (int k = 0; k < 8; k += Width) {
    typename Register<Width>::Unsigned piece;
    std::memcpy(&piece, reinterpret_cast<const char*>(&lanes) + sizeof(std::uint64_t) * k,
                sizeof piece);
    notes |= piece;
  }
}

// Eight doubles stored as singles, each rounded to the nearest. The page's compiler spells
// the vector conversion out one lane at a time; its demotion takes two lanes at once.
[[gnu::always_inline]] inline void storeAsSingles(const EightDoubles& doubles, EightFloats& singles) {
#if defined(__wasm_simd128__)
  v128_t pairs[4];
  std::memcpy(pairs, &doubles, sizeof pairs);
  const v128_t low = wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(pairs[0]),
                                        wasm_f32x4_demote_f64x2_zero(pairs[1]), 0, 1, 4, 5);
  const v128_t high = wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(pairs[2]),
                                         wasm_f32x4_demote_f64x2_zero(pairs[3]), 0, 1, 4, 5);
  std::memcpy(&singles, &low, sizeof low);
  std::memcpy(reinterpret_cast<char*>(&singles) + sizeof low, &high, sizeof high);
#else
  singles = __builtin_convertvector(doubles, EightFloats);
#endif
}

// Whether any lane of `Width` has its top bit set.
template <int Width>
[[gnu::always_inline]] inline bool anyTopBit(const typename Register<Width>::Unsigned& lanes) {
  std::uint64_t any = 0;
  for (int k = 0; k < Width; ++k) any |= lanes[k];
  return any >> 63 != 0;
}

// Whether any lane has its top bit set: a lane's test noted without a branch on the way.
[[gnu::always_inline]] inline bool anyTopBit(const EightUnsigned& lanes) {
  std::uint64_t any = 0;
  for (int k = 0; k < 8; ++k) any |= lanes[k];
  return any >> 63 != 0;
}

// Whether the eight-lane sums are in use at the chosen width.
inline bool vectorLanesInUse() {
  return ZORVANE_VECTOR_LANES != 0 && vectorWidth() != VectorWidth::none;
}

#if ZORVANE_X86_VECTOR_WIDTHS
// `lanes` (an always-inline call) built again for the wider registers.
template <class Lanes, class... Args>
__attribute__((target("avx2"))) bool withAvx2(Lanes lanes, Args... args) {
  return lanes(args...);
}
template <class Lanes, class... Args>
__attribute__((target("avx512f"))) bool withAvx512(Lanes lanes, Args... args) {
  return lanes(args...);
}
#endif

// Lanes<Width> (an always-inline call) at the chosen width, Width doubles to a register.
template <template <int> class Lanes, class... Args>
bool atChosenWidth(Args... args) {
#if ZORVANE_X86_VECTOR_WIDTHS
  switch (vectorWidth()) {
    case VectorWidth::avx512:
      return withAvx512(Lanes<8>{}, args...);
    case VectorWidth::avx2:
      return withAvx2(Lanes<4>{}, args...);
    default:
      break;
  }
#endif
  return Lanes<2>{}(args...);
}
