# The README's commands. `make test` and `make run` do all of the set-up on a fresh Debian 12 machine.

BUILD_DIR      ?= build
FUZZ_DIR       ?= build-fuzz
BENCH_DIR      ?= build-bench
BUILD_TYPE     ?= RelWithDebInfo
JOBS           ?= $(shell nproc)
SUDO           := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES       := $(shell grep -v '^\s*\#' packages.txt | grep -v '^\s*$$')
CCACHE         := $(shell command -v ccache 2>/dev/null)
CMAKE_LAUNCHER := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache,)

ASAN_DIR       ?= build-asan
TSAN_DIR       ?= build-tsan
.PHONY: all deps configure build test asan tsan bench fuzz run screenshots clean

all: build

# Installs the packages of packages.txt; when every one is already installed it does nothing.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@# The number-text tests also run under a German locale (comma decimals) when the machine has it.
	@locale -a 2>/dev/null | grep -qix 'de_DE.utf8' || $(SUDO) localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true

configure:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_LAUNCHER) $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Every C++ source and header as the project's .clang-format writes it (run `clang-format -i` on a file
# that fails).
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer,
# each built with clang in a folder of its own. Libraries that are not instrumented (Qt, libvips and
# GLib) synchronise in ways the thread checker cannot see, so it passes over reports inside them
# (cmake/tsan.supp); leaks that libraries keep for the life of the process are in cmake/lsan.supp.
asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOR_SANITIZE=address \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_LAUNCHER)
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp \
		ctest --output-on-failure -j $(JOBS) --timeout 900

tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOR_SANITIZE=thread \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_LAUNCHER)
	@cmake --build $(TSAN_DIR) -j $(JOBS)
	@cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/cmake/tsan.supp" OMP_TOOL=disabled \
		ctest --output-on-failure -j $(JOBS) --timeout 900

# Builds the Google Benchmark programs (never part of `make test`) and runs each one (BENCH=regex runs
# the ones whose names match), then prints one table of the figures they are judged by: benchmark,
# figure, target, met. They have a Release build folder of their own, so that `make build` and
# `make bench` do not rebuild each other's. Without a display they run under a virtual one, so that the
# application's start-up is timed against a window shown as a user's would be, not drawn offscreen.
BENCH          ?= .
bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_BENCHMARKS=ON $(CMAKE_LAUNCHER)
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target quor-benchmarks
	@targets=$(CURDIR)/$(BENCH_DIR)/targets.txt; : > $$targets; failed=""; display=""; \
	if [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null; then display="xvfb-run -a"; fi; \
	for b in $$(find $(BENCH_DIR) -type f -executable -name '*-bench' | sort | grep -E -- '$(BENCH)'); do \
		echo "== $$b"; \
		QUOR_BENCH_TARGETS=$$targets QUOR_RESOURCE_DIR=$${QUOR_RESOURCE_DIR:-$(CURDIR)/$(BENCH_DIR)/resources} \
			$$display $$b || failed="$$failed $$b"; \
	done; \
	awk -f cmake/bench-table.awk $$targets; echo "Load average at the end: $$(cut -d' ' -f1-3 /proc/loadavg)"; \
	if [ -n "$$failed" ]; then echo "Failed:$$failed"; exit 1; fi

# The parsers' libFuzzer targets, built with clang and AddressSanitizer in their own build folder.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUOR_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_LAUNCHER)
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target quor-fuzzers
	@echo "Fuzz targets are in $(FUZZ_DIR) (names end in -fuzz). Run one with a scratch folder first (new"
	@echo "inputs are written there) and the starting corpus second, e.g."
	@echo "  mkdir -p /tmp/fuzz-<name> && $(FUZZ_DIR)/core/fuzz/<name>-fuzz -max_total_time=60 /tmp/fuzz-<name> core/fuzz/corpus/<name>"

run: deps
	@$(MAKE) --no-print-directory build
	@$(BUILD_DIR)/Brontavel

# The walk-through of a first launch under a virtual display: the tour's pages, the release notes,
# the main window (each page at 1600x1000 and at 1024x700), the about and preferences windows, as PNGs
# in $(BUILD_DIR)/screenshots.
screenshots: deps
	@$(MAKE) --no-print-directory build
	@xvfb-run -a -s "-screen 0 1600x1000x24" $(BUILD_DIR)/brontavel-walkthrough $(BUILD_DIR)/screenshots

clean:
	@rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(BENCH_DIR) $(ASAN_DIR) $(TSAN_DIR)
