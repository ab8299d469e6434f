#include "core/vector_width.h"

#include <cstdlib>
#include <cstring>

namespace {

bool machineHas(VectorWidth width) {
#if ZORVANE_X86_VECTOR_WIDTHS
  __builtin_cpu_init();  // may run before the library's own start-up
#endif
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
  VectorWidth found = VectorWidth::none;
  for (const VectorWidth width : kEveryWidth) {
    if (machineHas(width)) found = width;
  }
  return found;
}

// The width of that name among the machine's, the widest for no name or an empty one.
VectorWidth named(const char* name, bool& known) {
  known = true;
  if (name == nullptr || *name == '\0') return widest();
  for (const VectorWidth width : kEveryWidth) {
    if (machineHas(width) && std::strcmp(name, vectorWidthName(width)) == 0) return width;
  }
  known = false;
  return VectorWidth::none;
}

// Every program of the build, the benchmarks and tests among them, starts at the width
// ZORVANE_VECTORS names; the program's start refuses a name that is none of the machine's.
VectorWidth atStart() {
  bool known = false;
  const VectorWidth width = named(std::getenv("ZORVANE_VECTORS"), known);
  return known ? width : widest();
}

VectorWidth chosen = atStart();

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
  bool known = false;
  const VectorWidth width = named(name, known);
  if (known) {
    chosen = width;
    return true;
  }
  std::string widths;
  for (const VectorWidth each : machineVectorWidths()) {
    widths += std::string(widths.empty() ? "" : ", ") + vectorWidthName(each);
  }
  refusal = std::string("ZORVANE_VECTORS=") + name +
            ": no vector width of this machine (it has " + widths + ")";
  return false;
}

void setVectorWidth(VectorWidth width) { chosen = width; }

VectorWidth vectorWidth() { return chosen; }
