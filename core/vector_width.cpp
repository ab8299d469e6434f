#include "core/vector_width.h"

#include <cstring>

namespace {

bool machineHas(VectorWidth width) {
  switch (width) {
    case VectorWidth::none:
      return true;
    case VectorWidth::lanes:
      return ZORVANE_VECTOR_LANES != 0;
#if ZORVANE_X86_VECTOR_WIDTHS
    case VectorWidth::avx2:
      return __builtin_cpu_supports("avx2");
    case VectorWidth::avx512:
      return __builtin_cpu_supports("avx512f");
#else
    default:
      return false;
#endif
  }
  return false;
}

constexpr VectorWidth kEveryWidth[] = {VectorWidth::none, VectorWidth::lanes, VectorWidth::avx2,
                                       VectorWidth::avx512};

VectorWidth widest() {
#if ZORVANE_X86_VECTOR_WIDTHS
  __builtin_cpu_init();  // may run before the library's own start-up
#endif
  VectorWidth found = VectorWidth::none;
  for (const VectorWidth width : kEveryWidth) {
    if (machineHas(width)) found = width;
  }
  return found;
}

VectorWidth chosen = widest();

}  // namespace

std::vector<VectorWidth> machineVectorWidths() {
  std::vector<VectorWidth> widths;
  for (const VectorWidth width : kEveryWidth) {
    if (machineHas(width)) widths.push_back(width);
  }
  return widths;
}

const char* vectorWidthName(VectorWidth width) {
  switch (width) {
    case VectorWidth::none:
      return "none";
    case VectorWidth::lanes:
      return ZORVANE_BASELINE_VECTORS;
    case VectorWidth::avx2:
      return "avx2";
    case VectorWidth::avx512:
      return "avx512";
  }
  return "none";
}

bool chooseVectorWidth(const char* name, std::string& refusal) {
  if (name == nullptr || *name == '\0') {
    chosen = widest();
    return true;
  }
  std::string widths;
  for (const VectorWidth width : machineVectorWidths()) {
    if (std::strcmp(name, vectorWidthName(width)) == 0) {
      chosen = width;
      return true;
    }
    widths += std::string(widths.empty() ? "" : ", ") + vectorWidthName(width);
  }
  refusal = std::string("ZORVANE_VECTORS=") + name + ": no vector width of this machine (it has " +
            widths + ")";
  return false;
}

void setVectorWidth(VectorWidth width) { chosen = width; }

VectorWidth vectorWidth() { return chosen; }
