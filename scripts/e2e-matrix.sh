#!/usr/bin/env bash
# The whole end-to-end matrix, outside CI: every job on every model of every family in all four
# orientations, and every per-model check. ctest on its own runs each model upright and one model
# per family turned; the other turned pages are registered for the ctest configuration "Matrix".
# Uses the build folder $PELLA_BUILD_DIR (default build), configuring and building it when it
# does not exist yet; arguments go to ctest (for example -R PLZ300 for one model's part). Each
# print check runs its prints in parallel itself, so ctest runs $PELLA_E2E_JOBS (default 3) of
# them at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${PELLA_BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLA_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" -C Matrix -L e2e --output-on-failure -j"${PELLA_E2E_JOBS:-3}" "$@"
