#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
stage install scripts/install-deps.sh
build=${PELLA_BUILD_DIR:-build}
stage configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLA_SANITIZE=ON >/dev/null
stage build cmake --build "$build" -j"$(nproc)"
# Under CI a skipped test is a failure: every tool a test needs is installed above, so a skip
# means a check did not run. Elsewhere a skip stays a skip, with its reason in the log.
log="$build/ctest.log"
stage ctest bash -c 'ctest --test-dir "$1" --output-on-failure -j"$(nproc)" 2>&1 | tee "$2"; exit "${PIPESTATUS[0]}"' _ "$build" "$log"
if [ "${CI:-}" = "true" ]; then
  skipped=$(grep -E '^\s+[0-9]+ - .*\((Skipped|Not Run)\)' "$log" || true)
  if [ -n "$skipped" ]; then
    echo "CI: these tests were skipped, which fails a CI run (see each test's output for why):"
    echo "$skipped"
    exit 1
  fi
fi
