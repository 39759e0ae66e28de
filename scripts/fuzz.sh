#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 30) over its corpus in fuzz/corpus/<name>. A crash fails the run and leaves
# its input in fuzz/ for a regression test.
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
# Line tables are enough for the sanitizers' reports, and cost far less to build than full
# debug information.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DZUV_BUILD_APP=OFF -DZUV_BUILD_TESTS=OFF \
  -DZUV_BUILD_BENCH=OFF -DZUV_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target" | sed 's/^fuzz_//')
  seeds="fuzz/corpus/$name"
  work="build-fuzz/corpus-$name"
  mkdir -p "$work"
  echo "fuzzing $name for ${SECONDS_EACH}s"
  log="build-fuzz/fuzz-$name.log"
  if ! "$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=fuzz/ -print_final_stats=0 "$work" "$seeds" >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "fuzz target $name failed; its input is in fuzz/" >&2
    exit 1
  fi
  tail -n 2 "$log"
done
