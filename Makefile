# make run: configure, build and start MORVEX.  make test: build and run every test.
# Both first install the Debian packages they need that are missing (.ci/packages.sh).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PACKAGES := .ci/packages.sh

.PHONY: all build run test asan fuzz tidy bench clean

all: build

build:
	@$(PACKAGES) install build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program is built for run; the tests wait for make test.
run:
	@$(PACKAGES) install build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target morvex
	./$(BUILD)/morvex $(ARGS)

# The test packages are checked before the build, so that one command does everything.
test:
	@$(PACKAGES) install test
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test again under AddressSanitizer and UBSan.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DMORVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# Each fuzzer runs briefly (FUZZ_SECONDS each) on its seed corpus.
FUZZ_SECONDS ?= 20
fuzz:
	@$(PACKAGES) install ci
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DMORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)
	tests/fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# clang-tidy with the checks of .clang-tidy over the program's own files.
tidy: build
	.ci/clang-tidy $(BUILD)

bench: build
	for b in $(BUILD)/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan build-fuzz
