#include "core/extended_lanes.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/eight_lanes.h"
#include "core/extended.h"

namespace {

constexpr int kMostUnits = 64;

// addProductStored on eight lanes: carried := product + carried, stored as singles, and a
// lane's note (its top bit) set where the short way would not give the extended unit's
// single: a sum beyond the single's normal range, or halfway between two singles with a
// product that is no single. A sum of two singles rounded to a double lies halfway only
// where it is exact (they are then at most 28 places apart, else the smaller lies below
// half the larger's last place), and the short way stores an exact sum as the extended
// unit does. The vectors go by reference: always inlined, no call passes them.
template <int Width>
[[gnu::always_inline]] inline void addProductsStored(const EightDoubles& product,
                                                     EightFloats& carried,
                                                     typename Register<Width>::Unsigned& declined) {
  constexpr std::uint64_t kBelowSingle = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
  const EightDoubles sum = product + __builtin_convertvector(carried, EightDoubles);
  const auto bits = (EightUnsigned)sum;  // NOLINT: a vector cast keeps the bits
  const EightUnsigned field = ((bits >> 52) & 0x7FF) - 897;  // 0 to 253 in the normal range
  const EightUnsigned notHalfway = (bits & kBelowSingle) ^ kHalfway;  // 0 where halfway
  const EightUnsigned belowSingle =
      (EightUnsigned)product & kBelowSingle;  // NOLINT: 0 for a single
  foldInto<Width>(declined, (field | (253 - field)) | ((notHalfway - 1) & -belowSingle));
  storeAsSingles(sum, carried);
}

// `Groups` blocks of eight sums side by side, so that the vector unit has work while each
// term's sum waits for the one before.
template <int Width, int Groups>
[[gnu::always_inline]] inline bool sumGroupsTheDoublesWay(float* sums, const double* products,
                                                          int stride, int count) {
  EightFloats carried[Groups];
  std::memcpy(&carried, sums, sizeof carried);
  typename Register<Width>::Unsigned declined = {};
  for (int t = 0; t < count; ++t) {
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
      EightDoubles product;
      std::memcpy(&product, products + static_cast<std::ptrdiff_t>(t) * stride + 8 * g,
                  sizeof product);
      addProductsStored<Width>(product, carried[g], declined);
    }
  }
  if (anyTopBit<Width>(declined)) return false;
  std::memcpy(sums, &carried, sizeof carried);
  return true;
}

// Blocks of eight, several at a time as the registers hold them (four with AVX2, two in
// the baseline's 16-byte registers), then the blocks left; the sums are kept apart until
// every block has taken the short way.
template <int Width>
struct SumProductsTheDoublesWay {
  [[gnu::always_inline]] bool operator()(float* sums, const double* products, int stride,
                                         int count, int units) const {
    constexpr int kGroups = Width >= 4 ? 4 : 2;
    float kept[kMostUnits];
    std::memcpy(kept, sums, sizeof(float) * static_cast<std::size_t>(units));
    int k = 0;
    for (; k + 8 * kGroups <= units; k += 8 * kGroups) {
      if (!sumGroupsTheDoublesWay<Width, kGroups>(kept + k, products + k, stride, count)) {
        return false;
      }
    }
    for (; k + 8 <= units; k += 8) {
      if (!sumGroupsTheDoublesWay<Width, 1>(kept + k, products + k, stride, count)) return false;
    }
    std::memcpy(sums, kept, sizeof(float) * static_cast<std::size_t>(units));
    return true;
  }
};

// A learning unit's row, eight terms at a time, and its sum one term after the other. Two
// singles summed in a double and stored give the extended unit's single wherever the sum
// lies in the single's normal range: the double lands halfway only where it is exact, so
// that it rounds as the exact sum does, as the single's own sum does.
template <int Width>
struct LearnRowStored {
  [[gnu::always_inline]] bool operator()(float* row, const float* inputs, float rate, int count,
                                         float* sum) const {
    typename Register<Width>::Unsigned declined = {};
    for (int k = 0; k < count; k += 8) {
      EightFloats input;
      EightFloats weight;
      std::memcpy(&input, inputs + k, sizeof input);
      std::memcpy(&weight, row + k, sizeof weight);
      const EightDoubles product =
          __builtin_convertvector(input, EightDoubles) * static_cast<double>(rate);
      addProductsStored<Width>(product, weight, declined);
      std::memcpy(row + k, &weight, sizeof weight);
    }
    // The singles' own sum rounds the exact sum once, as storing the double's sum does.
    float carried = *sum;
    std::uint32_t outside = 0;
    for (int k = 0; k < count; ++k) {
      carried += row[k];
      std::uint32_t bits;
      std::memcpy(&bits, &carried, sizeof bits);
      outside |= ((bits >> 23) & 0xFF) - 1 > 253 ? 1U : 0U;
    }
    if (anyTopBit<Width>(declined) || outside != 0) return false;
    *sum = carried;
    return true;
  }
};

// A row scaled, eight at a time: the product of two singles is exact in a double, so that
// storing it rounds once, as the extended unit's product is stored.
template <int Width>
struct ScaleRowStored {
  [[gnu::always_inline]] bool operator()(float* row, float scale, int count) const {
    typename Register<Width>::Unsigned declined = {};
    for (int k = 0; k < count; k += 8) {
      EightFloats weight;
      std::memcpy(&weight, row + k, sizeof weight);
      const EightDoubles product =
          __builtin_convertvector(weight, EightDoubles) * static_cast<double>(scale);
      const auto bits = (EightUnsigned)product;  // NOLINT: a vector cast keeps the bits
      // Declined from 2^127 on, where a product may round beyond the single's range: the
      // general way reports it.
      foldInto<Width>(declined, 1149 - ((bits >> 52) & 0x7FF));
      storeAsSingles(product, weight);
      std::memcpy(row + k, &weight, sizeof weight);
    }
    return !anyTopBit<Width>(declined);
  }
};

}  // namespace

// One lane at a time, or for a row of no whole blocks, the row's terms take
// multiplyAddStored and multiplyStored themselves, and its sum the singles' own sums.
bool soft_extended::learnRowStored(float* row, const float* inputs, float rate, int count,
                                   float& sum) {
#if FLT_EVAL_METHOD != 0
  (void)row, (void)inputs, (void)rate, (void)count, (void)sum;
  return false;
#else
  if (vectorLanesInUse() && count % 8 == 0) {
    return atChosenWidth<LearnRowStored>(row, inputs, rate, count, &sum);
  }
  float carried = sum;
  bool normal = true;
  for (int k = 0; k < count; ++k) {
    row[k] = multiplyAddStored(rate, inputs[k], row[k]);
    carried += row[k];
    normal &= std::isnormal(carried);
  }
  if (!normal) return false;
  sum = carried;
  return true;
#endif
}

bool soft_extended::scaleRowStored(float* row, float scale, int count) {
#if FLT_EVAL_METHOD != 0
  (void)row, (void)scale, (void)count;
  return false;
#else
  if (vectorLanesInUse() && count % 8 == 0) {
    return atChosenWidth<ScaleRowStored>(row, scale, count);
  }
  bool finite = true;
  for (int k = 0; k < count; ++k) {
    row[k] = multiplyStored(row[k], scale);
    finite &= std::isfinite(row[k]);
  }
  return finite;
#endif
}

bool soft_extended::sumProductsStored(float* sums, const double* products, int stride, int count,
                                      int units) {
#if FLT_EVAL_METHOD != 0
  (void)sums, (void)products, (void)stride, (void)count, (void)units;
  return false;
#else
  if (units > kMostUnits || units % 8 != 0) return false;
  return atChosenWidth<SumProductsTheDoublesWay>(sums, products, stride, count, units);
#endif
}
