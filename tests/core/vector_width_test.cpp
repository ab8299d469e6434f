// The vector width by name: the machine's widths taken, the widest by default, any other
// name refused with the widths the machine has.
#include "core/vector_width.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "every_vector_width.h"

namespace {

TEST(VectorWidth, TheMachinesWidthsAreTakenByNameAndTheWidestByDefault) {
  const ScopedVectorWidth restored(vectorWidth());
  const auto widths = machineVectorWidths();
  ASSERT_FALSE(widths.empty());
  // The list runs from no vectors at the front to the widest at the back, which the default below
  // relies on.
  EXPECT_EQ(widths.front(), VectorWidth::none);
  std::string refusal;
  for (const VectorWidth width : widths) {
    ASSERT_TRUE(chooseVectorWidth(vectorWidthName(width), refusal)) << refusal;
    EXPECT_EQ(vectorWidth(), width);
  }
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    // The loop above leaves the widest width chosen, so without this reset a call that changed
    // nothing would still pass.
    setVectorWidth(VectorWidth::none);
    ASSERT_TRUE(chooseVectorWidth(unset, refusal));
    EXPECT_EQ(vectorWidth(), widths.back());
  }
}

TEST(VectorWidth, AnyOtherNameIsRefusedWithTheWidthsTheMachineHas) {
  // Starting from none lets the checks below show that a refused name leaves the width as it was.
  const ScopedVectorWidth restored(VectorWidth::none);
  const auto widths = machineVectorWidths();
  std::string has;
  for (const VectorWidth width : widths) {
    // The separator goes before each name but the first, so two widths a and b give "a, b", in the
    // machine's order.
    has += std::string(has.empty() ? "" : ", ") + vectorWidthName(width);
  }
  for (const VectorWidth width : {VectorWidth::avx2, VectorWidth::avx512}) {
    // A width the machine has would be accepted, so only the missing ones are tried; with both
    // present the loop checks nothing.
    if (std::find(widths.begin(), widths.end(), width) != widths.end()) continue;
    std::string refusal;
    EXPECT_FALSE(chooseVectorWidth(vectorWidthName(width), refusal));
    EXPECT_EQ(vectorWidth(), VectorWidth::none);
  }
  // Near misses in case, length and leading space: a name must match exactly.
  for (const char* name : {"AVX2", "avx", "wide", " none"}) {
    std::string refusal;
    EXPECT_FALSE(chooseVectorWidth(name, refusal)) << name;
    EXPECT_EQ(refusal, std::string("ZORVANE_VECTORS=") + name +
                           ": no vector width of this machine (it has " + has + ")");
    EXPECT_EQ(vectorWidth(), VectorWidth::none);
  }
}

}  // namespace
