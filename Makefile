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

.PHONY: all deps configure build test bench fuzz run clean

all: build

# Installs the packages of packages.txt; when every one is already installed it does nothing.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

configure:
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_LAUNCHER) $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	@$(MAKE) --no-print-directory build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Builds the Google Benchmark programs (never part of `make test`) and runs each one. They have a
# Release build folder of their own, so that `make build` and `make bench` do not rebuild each other's.
bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_BENCHMARKS=ON $(CMAKE_LAUNCHER)
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target quor-benchmarks
	@failed=""; for b in $$(find $(BENCH_DIR) -type f -executable -name '*-bench' | sort); do echo "== $$b"; $$b || failed="$$failed $$b"; done; \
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
	@echo "The application does not exist yet: its screens are built in later issues. 'make test' builds and tests the libraries."

clean:
	@rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(BENCH_DIR)
