#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 30) over its corpus in fuzz/corpus/<name>. A crash fails the run and leaves
# its input in fuzz/ for a regression test.
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
# System libraries loaded by Qt (fontconfig's caches) keep memory until exit; only ours counts.
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
./scripts/configure-sanitized.sh
cmake --build build-fuzz
# One target per core at a time; each writes its own log and status.
fuzz_one() {
  target=$1
  name=$(basename "$target" | sed 's/^fuzz_//')
  seeds="fuzz/corpus/$name"
  work="build-fuzz/corpus-$name"
  mkdir -p "$work"
  log="build-fuzz/fuzz-$name.log"
  if "$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=fuzz/ -print_final_stats=0 "$work" "$seeds" >"$log" 2>&1; then
    echo "fuzzed $name for ${SECONDS_EACH}s: $(tail -n 1 "$log")"
    echo 0 >"build-fuzz/fuzz-$name.status"
  else
    tail -n 30 "$log"
    echo "fuzz target $name failed; its input is in fuzz/" >&2
    echo 1 >"build-fuzz/fuzz-$name.status"
  fi
}
JOBS=$(nproc 2>/dev/null || echo 2)
rm -f build-fuzz/fuzz-*.status
for target in build-fuzz/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
    wait -n || true
  done
  fuzz_one "$target" &
done
wait
if grep -q 1 build-fuzz/fuzz-*.status; then
  exit 1
fi
