# Zorvane: set-up, build, run and test on a Debian machine.
#   make run    installs what is missing, builds, starts zorvane on an example set
#   make test   installs what is missing, builds, runs every test through CTest
#   make test-clang   the same with clang++ in $(BUILD)-clang/
#   make test-soft    the same with zorvane evaluating in our own Extended, in $(BUILD)-soft/
#   make bench        the benchmark build in $(BUILD)-bench/ (bench-build alone builds it), run
#   make install      a Release build without tests installed stripped (PREFIX=DIR, default /usr/local)
#   make package      the Debian source package and zorvane_VERSION_ARCH.deb, in $(BUILD)-package/
#   make package-check  lintian, the installed files, the autopkgtest, a second build's bytes
#   make web          both programs for the browser, in build-web/ (see web/page.html)
#   make test-web     both pages in headless chromium against the native programs
#   make test-report  the --report page of both programs in headless chromium

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= letters
DEMO       ?= demo
# Milliseconds of pause per network step in the window, so that a Run can be watched.
DELAY      ?= 5
CMAKE_ARGS ?=

# Debian packages the build needs, read from debian/control's Build-Depends (those marked
# <!nocheck> are the tests'), with the compiler and make that build-essential brings, and
# the benchmarks' library.
BUILD_PACKAGES := g++ make $(shell tools/build-depends build)
PACKAGES := $(BUILD_PACKAGES) $(shell tools/build-depends test) libbenchmark-dev
# Only the window tests under a virtual display, with a window manager, need these.
WINDOW_TEST_PACKAGES := xvfb xdotool x11-utils imagemagick openbox
FUZZ_PACKAGES := clang libclang-rt-14-dev
# A planned sweep's test runs it on GNU parallel and on a single-node Slurm of its own.
CLUSTER_TEST_PACKAGES := parallel slurm-wlm munge
# The browser build and its test in a real browser.
WEB_PACKAGES := emscripten node-acorn nodejs chromium
WEB_BUILD ?= build-web
# Debian's emscripten finds acorn among Debian's node modules, also under another node.
# The shell looks for them as the recipe runs: on a fresh machine deps-web has only just
# installed them.
WEB_NODE_PATH = "$$(ls -d /usr/share/nodejs /usr/lib/nodejs 2>/dev/null | head -n 1)$(if $(NODE_PATH),:$(NODE_PATH))"
# The Debian package is built by dpkg-buildpackage with debhelper; lintian, man, appstreamcli
# and desktop-file-validate check what it holds, autopkgtest runs debian/tests.
PACKAGE_PACKAGES := dpkg-dev debhelper
PACKAGE_CHECK_PACKAGES := lintian man-db appstream desktop-file-utils autopkgtest
PREFIX     ?= /usr/local
VERSION    := ${shell sed -n '1s/^zorvane (\([^)]*\)).*/\1/p' debian/changelog}
# The upstream part of the Debian version (1.0.0 of 1.0.0-1): the orig tarball's.
UPSTREAM_VERSION := $(firstword $(subst -, ,$(VERSION)))
# The arm64 cross build: the cross compiler, the emulator, the arm64 libraries (multiarch).
AARCH64_PACKAGES := g++-aarch64-linux-gnu qemu-user libpng-dev:arm64 libgtest-dev:arm64 libgif-dev:arm64

.PHONY: all deps deps-build deps-window deps-cluster deps-fuzz deps-package deps-package-check deps-aarch64 \
        deps-web build run test \
        test-clang install package package-check bench bench-build fuzz sanitize aarch64 test-aarch64 \
        test-soft web test-web test-report clean

all: build

deps:
	@./tools/install-packages $(PACKAGES)

deps-build:
	@./tools/install-packages $(BUILD_PACKAGES)

deps-window:
	@./tools/install-packages $(WINDOW_TEST_PACKAGES)

deps-cluster:
	@./tools/install-packages $(CLUSTER_TEST_PACKAGES)

deps-fuzz:
	@./tools/install-packages $(FUZZ_PACKAGES)

# The arm64 libraries need dpkg to know the architecture (and the package lists for it).
deps-aarch64:
	@if ! dpkg --print-foreign-architectures | grep -qx arm64; then \
	  if [ "$$(id -u)" -eq 0 ]; then as_root=; else as_root="sudo -n"; fi; \
	  $$as_root dpkg --add-architecture arm64 && $$as_root apt-get update -q >/dev/null; \
	fi
	@./tools/install-packages $(AARCH64_PACKAGES)

# npm comes with nodejs from some sources; Debian packages it apart.
deps-web:
	@./tools/install-packages $(WEB_PACKAGES)
	@command -v npm >/dev/null || ./tools/install-packages npm

deps-package:
	@./tools/install-packages $(BUILD_PACKAGES) $(PACKAGE_PACKAGES)

deps-package-check:
	@./tools/install-packages $(PACKAGE_CHECK_PACKAGES)

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Starts zorvane in a fresh copy of an example set (EXAMPLE=default, letters, letters-no-inhibition, letters-wide-window). Without
# a display it runs the example headless as a batch and keeps its screenshots. Ending the
# window by Escape or its close button (exit code 1, "All done.") is no failure of make.
run: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO) && cp examples/$(EXAMPLE)/*.dat $(DEMO)/
	@set -e; args=$$(cat examples/$(EXAMPLE)/ARGS 2>/dev/null || true); \
	if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Starting zorvane $$args in $(DEMO)/"; \
	  cd $(DEMO) && { ../$(BUILD)/zorvane --delay $(DELAY) $$args || [ $$? -eq 1 ]; }; \
	else \
	  echo "No display found: running the example headless as a batch."; \
	  cd $(DEMO) && ../$(BUILD)/zorvane --batch --screenshots screenshots $$args; \
	  echo "Screenshots of each key wait whose screen changed are in $(DEMO)/screenshots/, the Run's files in $(DEMO)/."; \
	fi

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The writer's test of every float takes about a minute of two processors: `make test` runs
# it, the other builds (another compiler, another evaluation, the sanitizers, arm64 under
# qemu-user) the same writer's sampled tests.
EVERY_FLOAT := SingleText\.EveryFloat

test-clang: deps
	@./tools/install-packages clang
	CXX=clang++ cmake -S . -B $(BUILD)-clang -DZORVANE_SOFT_EXTENDED=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD)-clang -j $(JOBS)
	ctest --test-dir $(BUILD)-clang --output-on-failure -j $(JOBS) -E '$(EVERY_FLOAT)'

# Release without the tests, configured for PREFIX (the man pages name its folders).
install: deps-build
	cmake -S . -B $(BUILD)-install -DCMAKE_BUILD_TYPE=Release -DZORVANE_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS)
	cmake --build $(BUILD)-install -j $(JOBS)
	cmake --install $(BUILD)-install --strip

# The Debian source package (3.0 (quilt)) and the binary packages, in $(BUILD)-package/: the
# upstream tarball zorvane_UPSTREAM.orig.tar.gz made from the tree and unpacked with debian/
# (tools/make-source-tree), then dpkg-buildpackage without the tests puts the .dsc, the
# .debian.tar.xz, the .debs (the -dbgsym too), the .buildinfo and the .changes beside it.
package: deps-package
	rm -rf $(BUILD)-package
	./tools/make-source-tree $(UPSTREAM_VERSION) $(BUILD)-package
	cd $(BUILD)-package/zorvane-$(UPSTREAM_VERSION) && \
	  DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS)" dpkg-buildpackage -us -uc -Pnocheck

# The package's checks, as CI makes them, on the packages of `make package`: lintian on the
# source and binary side, the installed files, the autopkgtest and the desktop's start as a
# new user (as root: they install the package), and a second build's bytes.
package-check: deps-package-check deps-window
	./tools/check-package $(BUILD)-package

# The benchmarks in Release, without the tests; bench runs them and the side-by-side speed.
bench-build: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DZORVANE_BENCHMARKS=ON -DZORVANE_TESTS=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD)-bench -j $(JOBS)

bench: bench-build
	$(BUILD)-bench/bench/six_byte_real_bench
	$(BUILD)-bench/bench/extended_bench
	$(BUILD)-bench/bench/network_bench
	$(BUILD)-bench/bench/network_bench48
	bench/compare_speed.py $(BUILD)-bench

# Each fuzz target for FUZZ_SECONDS (default 60).
FUZZ_SECONDS ?= 60
fuzz: deps deps-fuzz
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DZORVANE_FUZZ=ON -DZORVANE_TESTS=OFF -DZORVANE_WINDOW=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	./fuzz/run-all $(BUILD)-fuzz $(FUZZ_SECONDS)

# Both programs and all tests with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DZORVANE_SANITIZE=ON -DZORVANE_WINDOW=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) -E '$(EVERY_FLOAT)'

# Both programs for arm64, headless, cross-built; the unit tests and the whole Runs under
# qemu-user against the same expected files (the Runs of minutes stay native-only).
aarch64: deps deps-aarch64
	cmake -S . -B $(BUILD)-aarch64 -DCMAKE_TOOLCHAIN_FILE=tools/aarch64.cmake -DZORVANE_WINDOW=OFF \
	  $(CMAKE_ARGS)
	cmake --build $(BUILD)-aarch64 -j $(JOBS)

# Where qemu-user cannot fork (a fork under it never returns on some hosts), the tests
# that end a forked copy of the test (the stops and run-time errors) are left out, and said so.
# A signal sent to a thread blocked in read(2) spins qemu-user's emulation without end, so
# the test of the retried calls runs natively only.
AARCH64_ROOT := /usr/aarch64-linux-gnu
FORKING_TESTS := ConsoleTest\.(MalformedNumber|EndOfKeyInput|TextReachesTheTerminal|AnEndMessage|TerminalGetsNothing)|StopTest\.|Screenshots\.(AFailedPicture|AnUnusableDirectory)|TextFileTest\.Failures|DeathTest\.|StartUpTest\.(FailedGraphicsStart|GraphicsErrorWithoutDetail|StopAfterARun|WaysOut)|MalformedDump\.
test-aarch64: aarch64
	@skip='e2e\.faults_long|RetriedCalls\.|$(EVERY_FLOAT)'; \
	if ! timeout 20 qemu-aarch64 -L $(AARCH64_ROOT) $(BUILD)-aarch64/tests/platform/console_test \
	     --gtest_filter=ConsoleTest.EndOfKeyInputRunsTheHandler >/dev/null 2>&1; then \
	  echo "qemu-aarch64 cannot fork here: the tests that stop a forked copy are left out"; \
	  skip="$$skip|$(FORKING_TESTS)"; \
	fi; \
	ctest --test-dir $(BUILD)-aarch64 --output-on-failure -j $(JOBS) --timeout 300 -E "$$skip"

# zorvane evaluating in Extended on this machine too, built with clang as the browser
# build is, in Release: every test, and the soft build bench/compare_speed.py --soft times.
test-soft: deps
	@./tools/install-packages clang
	CXX=clang++ cmake -S . -B $(BUILD)-soft -DCMAKE_BUILD_TYPE=Release -DZORVANE_SOFT_EXTENDED=ON $(CMAKE_ARGS)
	cmake --build $(BUILD)-soft -j $(JOBS)
	ctest --test-dir $(BUILD)-soft --output-on-failure -j $(JOBS) -E '$(EVERY_FLOAT)'

# zorvane.html and zorvane48.html with their .js and .wasm; serve the folder, e.g.
# python3 -m http.server -d build-web, and open zorvane.html.
web: deps-web
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS) --target zorvane-page zorvane48-page
	./tools/check-wasm-reals $(WEB_BUILD)/zorvane.wasm $(WEB_BUILD)/zorvane48.wasm

# Both pages in headless chromium against the native programs: pictures, files, speed.
test-web: web deps
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target zorvane zorvane48
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node tests/web/browser_test.js $(WEB_BUILD) $(BUILD) zorvane zorvane48
	node tests/web/report_page_test.js $(BUILD)/zorvane $(BUILD)/zorvane48

# The --report page of both programs in headless chromium: no error, no request.
test-report: build
	@./tools/install-packages chromium
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	node tests/web/report_page_test.js $(BUILD)/zorvane $(BUILD)/zorvane48

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-sanitize $(BUILD)-clang $(BUILD)-soft $(BUILD)-package \
	  $(BUILD)-install \
	  $(BUILD)-aarch64 $(WEB_BUILD) $(DEMO)
