# Vellumine: build, run, test and benchmark. Each target installs missing
# Debian packages first (tools/deps.sh).
BUILD  ?= build
JOBS   ?= $(shell nproc)
CMAKE_FLAGS ?=
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all deps configure build run test bench sanitize fuzz sheet clean

all: build

deps:
	@bash tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@bash tools/run.sh $(BUILD)/src/vellumine

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Address and undefined-behaviour sanitizers over the whole test suite.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE="address;undefined" >/dev/null
	@cmake --build build-asan -j$(JOBS)
	@cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j$(JOBS)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_BUILD_BENCH=ON -DVL_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-bench --target vl_bench vl_session_bench vellumine -j$(JOBS)
	@build-bench/bench/vl_bench
	@bash bench/process_bench.sh build-bench/src/vellumine
	@QT_QPA_PLATFORM=offscreen build-bench/bench/vl_session_bench two
	@QT_QPA_PLATFORM=offscreen build-bench/bench/vl_session_bench all

# The sheet of blend modes, filters, shadows and text, drawn headless.
sheet: build
	@QT_QPA_PLATFORM=offscreen $(BUILD)/src/vellumine --render-sheet sheet.png && echo "wrote sheet.png"

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVL_BUILD_FUZZ=ON -DVL_BUILD_TESTS=OFF -DVL_CCACHE=OFF >/dev/null
	@cmake --build build-fuzz -j$(JOBS)
	@echo "fuzz targets are in build-fuzz/fuzz (see fuzz/README.md)"

clean:
	rm -rf build build-asan build-bench build-fuzz
