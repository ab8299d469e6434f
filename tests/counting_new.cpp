#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace {

int allocations = 0;

// Out of line, so that the compiler cannot pair an inlined new with an inlined delete
// and report a malloc/free mismatch that is not there.
[[gnu::noinline]] void* allocate(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }

}  // namespace

int heapAllocations() { return allocations; }

void* operator new(std::size_t size) {
  ++allocations;
  return allocate(size);
}
void* operator new[](std::size_t size) {
  ++allocations;
  return allocate(size);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
