#!/bin/sh
# Builds the document, engine and canvas tests (and the fuzz corpus replays) with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them: the pixel kernels, the
# rasterizer and the painter run under a memory checker, and any report fails the run.
set -eu
cd "$(dirname "$0")/.."
./scripts/configure-sanitized.sh
cmake --build build-fuzz
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build-fuzz --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 600

