#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${PELLA_FUZZ_SECONDS:-20}
build=${PELLA_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPELLA_SANITIZE=ON -DPELLA_FUZZ=ON -DPELLA_TESTS=OFF -DPELLA_BENCH=OFF >/dev/null
mapfile -t fuzzers < "$build/fuzzers.txt"
[ ${#fuzzers[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
cmake --build "$build" -j"$(nproc)" --target "${fuzzers[@]}"
for f in "${fuzzers[@]}"; do
  corpus="$build/corpus/$f"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$f" ] && seeds=("fuzz/seeds/$f")
  echo "== fuzzing $f for ${seconds}s"
  "$build/fuzz/$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done
echo "fuzzing: ${#fuzzers[@]} targets ran clean"
