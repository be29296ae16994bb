#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the main job on the bundled default model.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLA_TESTS=OFF \
  -DPELLA_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
host=build-release/host/pellahost
echo "== compiled-in models"
"$host" models
model=$("$host" models | head -n 1)
echo "== a few keys of $model"
for key in "Version Version" "ConstParams MaxWidth" "Defaults Darkness" "Escapes StartPage"; do
  set -- $key
  printf '[%s] %s = %s\n' "$1" "$2" "$("$host" lookup "$model" "$1" "$2")"
done
