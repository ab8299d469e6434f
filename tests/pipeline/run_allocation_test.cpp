// A whole Run allocates nothing: the real runTraining, with the live display drawing into
// the surface, on the example files in a scratch directory, its keys from a scripted
// backend. Global operator new and delete are replaced in this test program (a program of
// its own, so no other test is affected) by versions that count; with glibc, outside the
// sanitizer builds (whose allocator must stay in charge), malloc, calloc and realloc count
// as well. The count runs from the first key wait of a Run, the wait before its first
// pattern, to the return of runTraining; a second Run in the same process is counted from
// its start.
#include <execinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "core/network_state.h"
#include "pipeline/run_training.h"
#include "pipeline_test_support.h"
#include "platform/picture/graphics.h"
#include "screens/bars_and_meters.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVANE_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVANE_COUNT_MALLOC 0
#endif
#endif
#if !defined(ZORVANE_COUNT_MALLOC)
#if defined(__GLIBC__)
#define ZORVANE_COUNT_MALLOC 1
#else
#define ZORVANE_COUNT_MALLOC 0
#endif
#endif

namespace {

// What was allocated while counting; the first few call stacks are kept to say where.
constexpr int kKeptStacks = 4;
constexpr int kStackDepth = 32;
bool counting = false;
bool inCount = false;  // backtrace may allocate itself on its first use
long allocations = 0;
void* stacks[kKeptStacks][kStackDepth];
int stackDepths[kKeptStacks];

void noteAllocation() {
  if (!counting || inCount) return;
  inCount = true;
  if (allocations < kKeptStacks) {
    stackDepths[allocations] = backtrace(stacks[allocations], kStackDepth);
  }
  ++allocations;
  inCount = false;
}

void startCounting() {
  allocations = 0;
  counting = true;
}

long stopCounting() {
  counting = false;
  return allocations;
}

// The kept call stacks, symbolised, on standard error (after the count has stopped).
void printKeptStacks() {
  for (int k = 0; k < kKeptStacks && k < allocations; ++k) {
    std::fprintf(stderr, "allocation %d of %ld:\n", k + 1, allocations);
    backtrace_symbols_fd(stacks[k], stackDepths[k], STDERR_FILENO);
  }
}

}  // namespace

#if ZORVANE_COUNT_MALLOC
// glibc's allocator under its own names: the replacements count and hand on.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  noteAllocation();
  return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}
#endif

namespace {
// Beneath operator new and delete, so that one new counts once. Out of line: the compiler
// would otherwise see free() on what operator new returned in every inlined delete.
[[gnu::noinline]] void* uncountedAllocate(std::size_t size) {
#if ZORVANE_COUNT_MALLOC
  return __libc_malloc(size == 0 ? 1 : size);
#else
  return std::malloc(size == 0 ? 1 : size);
#endif
}
[[gnu::noinline]] void uncountedFree(void* pointer) {
#if ZORVANE_COUNT_MALLOC
  __libc_free(pointer);
#else
  std::free(pointer);
#endif
}
}  // namespace

void* operator new(std::size_t size) {
  noteAllocation();
  if (void* p = uncountedAllocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  noteAllocation();
  return uncountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { uncountedFree(p); }
void operator delete[](void* p) noexcept { uncountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { uncountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { uncountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncountedFree(p); }

namespace {

// A blank for every wait. Asked to, it starts the count when the Run first polls for a key:
// the wait before the first pattern.
class CountingKeys final : public Backend {
 public:
  explicit CountingKeys(bool countFromFirstWait) : countFromFirstWait_(countFromFirstWait) {}
  bool open(std::string&) override { return true; }
  void close() override {}
  bool keyWaiting() override {
    if (countFromFirstWait_ && waits_ == 0 && !counting) startCounting();
    return true;
  }
  int nextKey() override {
    ++waits_;
    return ' ';
  }
  void present() override {}
  void bell() override {}
  int waits() const { return waits_; }

 private:
  bool countFromFirstWait_;
  int waits_ = 0;
};

CountingKeys& installCountingKeys(bool countFromFirstWait) {
  auto owned = std::make_unique<CountingKeys>(countFromFirstWait);
  CountingKeys& keys = *owned;
  installBackend(std::move(owned));
  return keys;
}

struct Settings {
  const char* name;
  std::int16_t patternCount, net1Cycles, net2Epochs;
};

void PrintTo(const Settings& settings, std::ostream* out) { *out << settings.name; }

class RunAllocation : public ::testing::TestWithParam<Settings> {
 protected:
  void SetUp() override {
    freshStateAndScreen();
    // The graphics mode opened as start-up opens it (so the console writes nothing to the
    // terminal during the Run), and the display the program installs.
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    ASSERT_EQ(graphresult(), grOk);
    state.graphDriver = static_cast<std::int16_t>(driver);
    state.graphMode = static_cast<std::int16_t>(mode);
    state.maxX = static_cast<std::int16_t>(getmaxx());
    state.maxY = static_cast<std::int16_t>(getmaxy());
    state.maxColour = static_cast<std::int16_t>(getmaxcolor());
    installNetworkDisplay();
    for (const char* name : {"anninn1.dat", "anntest1.dat"}) {
      std::filesystem::copy_file(std::filesystem::path(ZORVANE_EXAMPLES_DIR) / "default" / name,
                                 scratch_.path() / name);
    }
    const Settings& settings = GetParam();
    state.patternCount = settings.patternCount;
    state.net1Cycles = settings.net1Cycles;
    state.net2Epochs = settings.net2Epochs;
  }

  // The files a completed Run leaves: 8 lines per pattern in every grid file.
  void expectCompleteRun(const CountingKeys& keys) {
    EXPECT_EQ(keys.waits(), 3);
    EXPECT_EQ(state.trained, 1);
    const std::size_t gridBytes = static_cast<std::size_t>(GetParam().patternCount) * 8 * 10;
    for (const char* name : {"annhid1.dat", "annout1.dat", "annhid2.dat", "annout2.dat"}) {
      EXPECT_EQ(readFile(name).size(), gridBytes) << name;
    }
  }

  ScratchDirectory scratch_;
};

TEST_P(RunAllocation, NothingFromTheFirstPatternToTheEndOfTheTestPass) {
  const CountingKeys& keys = installCountingKeys(true);
  runTraining();
  const long counted = stopCounting();
  ASSERT_GT(keys.waits(), 0) << "the Run never waited: nothing was counted";
  if (counted != 0) printKeptStacks();
  EXPECT_EQ(counted, 0) << "allocations during the Run (call stacks on standard error)";
  expectCompleteRun(keys);
}

TEST_P(RunAllocation, NothingInASecondRunFromItsStart) {
  installCountingKeys(false);
  runTraining();
  const CountingKeys& keys = installCountingKeys(false);
  startCounting();
  runTraining();
  const long counted = stopCounting();
  if (counted != 0) printKeptStacks();
  EXPECT_EQ(counted, 0) << "allocations during the second Run (call stacks on standard error)";
  expectCompleteRun(keys);
}

// The defaults; and a pattern beyond the end of the files (read as empty), two epochs and
// fewer cycles, which takes the readers past the end and Network 2 through a second epoch.
INSTANTIATE_TEST_SUITE_P(Runs, RunAllocation,
                         ::testing::Values(Settings{"Defaults", 2, 150, 1},
                                           Settings{"ThreePatternsTwoEpochs", 3, 20, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The replacements are in force: a direct call (which may not be elided) is counted.
TEST(AllocationCounter, CountsOperatorNewAndMalloc) {
  startCounting();
  void* volatile pointer = ::operator new(sizeof(int));
  ::operator delete(pointer);
  EXPECT_EQ(stopCounting(), 1);
#if ZORVANE_COUNT_MALLOC
  void* (*volatile allocate)(std::size_t) = std::malloc;
  startCounting();
  std::free(allocate(16));
  EXPECT_EQ(stopCounting(), 1);
#endif
}

}  // namespace
