#!/usr/bin/env bash
# Sets up what is missing, builds, and prints the bundled sample job on a model (PLZ203, or the
# one named as the first argument; `pellahost models` lists them): the printer's command stream
# goes to a file and each page's bitmap to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLA_TESTS=OFF \
  -DPELLA_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
host=build-release/host/pellahost
echo "== compiled-in models"
"$host" models
model=${1:-PLZ203}
out=build-release/demo
rm -rf "$out"
mkdir -p "$out"
echo "== data/jobs/sample.json printed on $model"
# A root of its own, so that the demo leaves no printer or setting behind.
"$host" --root "$out/root" print data/jobs/sample.json --model "$model" \
  --out "$out/sample.prn" --page-png "$out/page"
# The stream: ZPL with the rows of each stored graphic summed up rather than shown; any other
# language as its first lines, control bytes made visible.
if [[ "$(head -c 1 "$out/sample.prn")" == [\^~] ]]; then
  awk '/^[\^~]/ { if (rows) print "  (" rows " graphic rows)"; rows = 0; print substr($0, 1, 160); next }
       { rows++ }
       END { if (rows) print "  (" rows " graphic rows)" }' "$out/sample.prn"
else
  head -n 40 "$out/sample.prn" | cut -c 1-160 | cat -v
fi
echo "== written: $out/sample.prn and the page bitmaps $out/page-*.png"
