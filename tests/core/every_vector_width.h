// Tests of the fast sums run at every vector width this machine has: each test's parameter
// is a width, held while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/vector_width.h"

class ScopedVectorWidth {
 public:
  explicit ScopedVectorWidth(VectorWidth width) : before_(vectorWidth()) { setVectorWidth(width); }
  ~ScopedVectorWidth() { setVectorWidth(before_); }
  ScopedVectorWidth(const ScopedVectorWidth&) = delete;
  ScopedVectorWidth& operator=(const ScopedVectorWidth&) = delete;

 private:
  VectorWidth before_;
};

inline std::string vectorWidthTestName(const ::testing::TestParamInfo<VectorWidth>& info) {
  return vectorWidthName(info.param);
}

#define ZORVANE_AT_EVERY_VECTOR_WIDTH(Suite)                                           \
  INSTANTIATE_TEST_SUITE_P(EveryWidth, Suite, ::testing::ValuesIn(machineVectorWidths()), \
                           vectorWidthTestName)
