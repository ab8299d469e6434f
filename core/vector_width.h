// The width of vector registers the networks' eight-lane sums are built for: the widest
// the machine has, or a narrower one named for measurement and tests (ZORVANE_VECTORS).
#pragma once

#include <string>
#include <vector>

// Whether the machine has vector registers for the lanes at all: without them the
// compiler spells out every lane, which costs more than one lane at a time with its rare
// cases on a branch.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
#define ZORVANE_VECTOR_LANES 1
#else
#define ZORVANE_VECTOR_LANES 0
#endif

// The baseline's vectors by name, and whether the wider x86-64 ones can be built beside them.
#if defined(__x86_64__)
#define ZORVANE_BASELINE_VECTORS "sse2"
#define ZORVANE_X86_VECTOR_WIDTHS 1
#elif defined(__ARM_NEON)
#define ZORVANE_BASELINE_VECTORS "neon"
#elif defined(__wasm_simd128__)
#define ZORVANE_BASELINE_VECTORS "simd128"
#else
#define ZORVANE_BASELINE_VECTORS "lanes"
#endif
#ifndef ZORVANE_X86_VECTOR_WIDTHS
#define ZORVANE_X86_VECTOR_WIDTHS 0
#endif

// `lanes` is the machine's own vectors of the build's baseline (SSE2 on x86-64, NEON on
// arm64); `none` takes the sums one lane at a time.
enum class VectorWidth { none, lanes, avx2, avx512 };

// The widths this machine can use, narrowest first; `none` everywhere.
std::vector<VectorWidth> machineVectorWidths();
// "none", "sse2" (or the baseline's own name), "avx2", "avx512".
const char* vectorWidthName(VectorWidth width);

// The width by its name, the widest for no name or an empty one; false, with a line saying
// why, for a name that is no width or a width the machine lacks.
bool chooseVectorWidth(const char* name, std::string& refusal);
void setVectorWidth(VectorWidth width);
VectorWidth vectorWidth();
