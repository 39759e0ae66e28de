#!/bin/sh
# Installs what is missing, builds everything and runs every test: the CTest suite
# (widgets under the offscreen platform), a benchmark smoke run, the library tests under
# the sanitizers and a short fuzz run of each libFuzzer target with clang.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

# Optimised as shipped, without debug information: it adds half again to the compile time of the
# test sources, and a failing test is rerun in a debug build anyway.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZUV_BUILD_APP=ON -DZUV_BUILD_TESTS=ON -DZUV_BUILD_BENCH=ON
cmake --build build-test -j "$JOBS"
ctest --test-dir build-test --output-on-failure -j "$JOBS" --timeout 600

# Benchmarks must at least run; their figures are read by people, not asserted.
./build-test/bench/bench_document --benchmark_filter='/10000$' --benchmark_min_time=0.05 >/dev/null

# The document, engine and canvas tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, in the clang build the fuzz targets share.
./scripts/sanitize-tests.sh
./scripts/fuzz.sh "${ZUV_FUZZ_SECONDS:-15}"
echo "all tests passed"
