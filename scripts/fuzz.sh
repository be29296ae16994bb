#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded time, several at
# once (PELLA_FUZZ_JOBS, every core by default). Each target's output goes to its own log; one
# line per target is printed as it ends, and the log of any target that failed (a crash, a leak,
# a timeout) is shown at the end, which then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${PELLA_FUZZ_SECONDS:-20}
build=${PELLA_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${PELLA_FUZZ_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPELLA_SANITIZE=ON -DPELLA_FUZZ=ON -DPELLA_TESTS=OFF -DPELLA_BENCH=OFF >/dev/null
mapfile -t fuzzers < "$build/fuzzers.txt"
[ ${#fuzzers[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
source scripts/stage.sh
stage fuzz-build cmake --build "$build" -j"$(nproc)" --target "${fuzzers[@]}"
fuzz_started=$SECONDS

logs="$build/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
export build seconds logs
# Runs one target in its own folder (crash files land there); prints its line, records failure.
run_one() {
  local f=$1 corpus="$build/corpus/$1" seeds=()
  mkdir -p "$corpus" "$logs/$f.artifacts"
  [ -d "fuzz/seeds/$f" ] && seeds=("fuzz/seeds/$f")
  if "$build/fuzz/$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$logs/$f.artifacts/" "$corpus" "${seeds[@]}" \
      >"$logs/$f.log" 2>&1; then
    local runs rate
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$f.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$f.log")
    printf '%-22s ok      %8s runs %6s exec/s\n' "$f" "$runs" "$rate"
  else
    printf '%-22s FAILED  (log: %s)\n' "$f" "$logs/$f.log"
    touch "$logs/$f.failed"
  fi
}
export -f run_one
echo "== fuzzing ${#fuzzers[@]} targets for ${seconds}s each, $jobs at a time"
printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

failed=()
for f in "${fuzzers[@]}"; do [ -e "$logs/$f.failed" ] && failed+=("$f"); done
for f in "${failed[@]}"; do
  echo "== $f failed; the end of its log:"
  tail -n 60 "$logs/$f.log"
done
stage_record fuzz-runs $((SECONDS - fuzz_started))
[ ${#failed[@]} -eq 0 ] || { echo "fuzzing: ${#failed[@]} of ${#fuzzers[@]} targets failed: ${failed[*]}"; exit 1; }
echo "fuzzing: ${#fuzzers[@]} targets ran clean"
