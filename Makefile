# Zorvane: set-up, build, run and test on a Debian machine.
#   make run    installs what is missing, builds, starts zorvane on an example set
#   make test   installs what is missing, builds, runs every test through CTest

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= letters
DEMO       ?= demo
# Milliseconds of pause per network step in the window, so that a Run can be watched.
DELAY      ?= 5
CMAKE_ARGS ?=

# Debian packages the build and the tests need.
PACKAGES := g++ cmake make pkg-config python3 libgtest-dev libbenchmark-dev libpng-dev libsdl2-dev
# Only the window test under a virtual display needs these.
WINDOW_TEST_PACKAGES := xvfb xdotool imagemagick
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all deps deps-window deps-fuzz build run test bench fuzz sanitize clean

all: build

deps:
	@./tools/install-packages $(PACKAGES)

deps-window:
	@./tools/install-packages $(WINDOW_TEST_PACKAGES)

deps-fuzz:
	@./tools/install-packages $(FUZZ_PACKAGES)

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Starts zorvane in a fresh copy of an example set (EXAMPLE=default or letters). Without
# a display it runs the example headless as a batch and keeps its screenshots.
run: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO) && cp examples/$(EXAMPLE)/*.dat $(DEMO)/
	@set -e; args=$$(cat examples/$(EXAMPLE)/ARGS 2>/dev/null || true); \
	if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Starting zorvane $$args in $(DEMO)/"; \
	  cd $(DEMO) && ../$(BUILD)/zorvane --delay $(DELAY) $$args; \
	else \
	  echo "No display found: running the example headless as a batch."; \
	  cd $(DEMO) && ../$(BUILD)/zorvane --batch --screenshots screenshots $$args; \
	  echo "Screenshots of each key wait whose screen changed are in $(DEMO)/screenshots/, the Run's files in $(DEMO)/."; \
	fi

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DZORVANE_BENCHMARKS=ON -DZORVANE_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/bench/six_byte_real_bench
	$(BUILD)-bench/bench/network_bench
	$(BUILD)-bench/bench/network_bench48
	bench/compare_speed.py $(BUILD)-bench

# Each fuzz target for FUZZ_SECONDS (default 60).
FUZZ_SECONDS ?= 60
fuzz: deps deps-fuzz
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DZORVANE_FUZZ=ON -DZORVANE_TESTS=OFF -DZORVANE_WINDOW=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	./fuzz/run-all $(BUILD)-fuzz $(FUZZ_SECONDS)

# Both programs and all tests with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DZORVANE_SANITIZE=ON -DZORVANE_WINDOW=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-sanitize $(DEMO)
