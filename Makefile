# make demo  builds everything and runs the main job, natively and through
#            the DLL under Wine.
# make test  builds everything and runs every test: native unit tests,
#            interop tests against other ZIP tools, the DLL under Wine.
# Both install what is missing first (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD ?= build
BUILD_WIN ?= build-win
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIK_WERROR=ON
VECTORS ?= $(abspath ../shared/vectors)
export TOVIK_VECTORS ?= $(VECTORS)

.PHONY: all deps native windows test test-native test-windows demo bench fuzz clean

all: native windows

deps:
	@scripts/install-deps

native: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

windows: deps
	cmake -S . -B $(BUILD_WIN) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(CMAKE_FLAGS)
	cmake --build $(BUILD_WIN) -j$(JOBS)

test-native: native
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# Under load, Wine now and then ends a test process with a crash after its
# last line of output; a failed test runs once more before it counts.
test-windows: windows
	scripts/wine-env $(BUILD_WIN) ctest --test-dir $(BUILD_WIN) --output-on-failure -j$(JOBS) --timeout 600 \
	  --repeat until-pass:2

test: test-native test-windows

demo: native windows
	scripts/demo $(BUILD) $(BUILD_WIN)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_BENCH=ON -DTOVIK_BUILD_TESTS=OFF
	cmake --build build-bench -j$(JOBS)
	bench/run build-bench

fuzz: deps
	scripts/fuzz

clean:
	rm -rf $(BUILD) $(BUILD_WIN) build-bench build-fuzz
