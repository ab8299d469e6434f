// Extended against the x87 unit, operation by operation: the throughput of independent
// additions, subtractions, multiplications and divisions, on the operands of a Run (widened
// singles, and a product of two added to a single) and on full 64-bit significands.
// x86-64 only, where long double is the hardware's format.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "core/extended.h"

#if ZORVANE_LONG_DOUBLE_IS_EXTENDED

namespace {

// Array length, loop bound and item count all use this number, so they change together. At 16
// bytes a long double, x, y and the results take 16 KiB each.
constexpr int kCount = 1024;

enum class Kind { singles, termAndSingle, full };

// Each pair is held twice: x[i] and y[i] are a[i] and b[i] converted, so both sides compute on
// equal values.
struct Operands {
  std::array<Extended, kCount> a;
  std::array<Extended, kCount> b;
  std::array<long double, kCount> x;
  std::array<long double, kCount> y;
};

// The fixed seed makes every call with the same kind return the same operands, though the two
// templates call it separately. All values are positive, so no division meets a zero divisor.
Operands makeOperands(Kind kind) {
  std::mt19937 random(21);
  std::uniform_real_distribution<float> single(0.001F, 2.0F);
  std::uniform_int_distribution<std::uint64_t> bits;
  Operands o{};
  for (int i = 0; i < kCount; ++i) {
    Extended a;
    Extended b;
    switch (kind) {
      case Kind::singles:
        a = Extended::fromFloat(single(random));
        b = Extended::fromFloat(single(random));
        break;
      case Kind::termAndSingle:  // a weight times an input, and an activation
        // The product of two 24-bit significands needs up to 48 bits: more than a single holds,
        // yet exact in 64.
        a = Extended::fromFloat(single(random)) * Extended::fromFloat(single(random));
        b = Extended::fromFloat(single(random));
        break;
      case Kind::full:
        // Exponents run from -3 (i = 0, values from 1/8) to 3 (i = 6, values below 16). The
        // integer bit is forced because the x87 unit rejects a normal exponent without it.
        a = Extended::fromBits(static_cast<std::uint16_t>(Extended::kBias + (i % 7) - 3),
                               bits(random) | Extended::kIntegerBit);
        // 5 and 7 share no factor, so all 35 exponent pairs occur, with differences from -5 to 5.
        b = Extended::fromBits(static_cast<std::uint16_t>(Extended::kBias + (i % 5) - 2),
                               bits(random) | Extended::kIntegerBit);
        break;
    }
    const auto at = static_cast<std::size_t>(i);
    o.a[at] = a;
    o.b[at] = b;
    o.x[at] = toHardware(a);
    o.y[at] = toHardware(b);
  }
  return o;
}

template <class Operation>
void softOperation(benchmark::State& state, Kind kind, Operation operation) {
  const Operands o = makeOperands(kind);
  std::array<Extended, kCount> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = operation(o.a[i], o.b[i]);
    // Together these two make the compiler assume the results are read, so the loop's stores
    // cannot be dropped.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counts operations, not passes: 1000 iterations report 1,024,000 items.
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Keep the loop the same as in softOperation, or the two rates stop being comparable.
template <class Operation>
void hardwareOperation(benchmark::State& state, Kind kind, Operation operation) {
  const Operands o = makeOperands(kind);
  std::array<long double, kCount> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = operation(o.x[i], o.y[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Generic parameters let one lambda serve both Extended and long double.
const auto add = [](auto a, auto b) { return a + b; };
const auto subtract = [](auto a, auto b) { return a - b; };
const auto multiply = [](auto a, auto b) { return a * b; };
const auto divide = [](auto a, auto b) { return a / b; };

// The last line has no semicolon; the use supplies it.
#define ZORVANE_OPERATION_BENCHMARKS(name, operation)                                      \
  BENCHMARK_CAPTURE(softOperation, name##_singles, Kind::singles, operation);            \
  BENCHMARK_CAPTURE(hardwareOperation, name##_singles, Kind::singles, operation);        \
  BENCHMARK_CAPTURE(softOperation, name##_termAndSingle, Kind::termAndSingle, operation); \
  BENCHMARK_CAPTURE(hardwareOperation, name##_termAndSingle, Kind::termAndSingle,         \
                    operation);                                                          \
  BENCHMARK_CAPTURE(softOperation, name##_full, Kind::full, operation);                  \
  BENCHMARK_CAPTURE(hardwareOperation, name##_full, Kind::full, operation)

// Registers softOperation/add_singles and five more; the first argument only forms names, the
// second is the lambda.
ZORVANE_OPERATION_BENCHMARKS(add, add);
ZORVANE_OPERATION_BENCHMARKS(subtract, subtract);
ZORVANE_OPERATION_BENCHMARKS(multiply, multiply);
ZORVANE_OPERATION_BENCHMARKS(divide, divide);

}  // namespace

#endif
