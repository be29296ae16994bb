#!/usr/bin/env bash
# Bytes per label against a raster peer: CUPS's rastertolabel with the label printer PPDs that
# ppdc compiles from CUPS's sample driver file (the ZPL and the EPL2 label printer). Each job is
# printed with pellahost on the ZPL model of each resolution and on the EPL models. The peer is
# fed the pages of a second printer of that model set to send every shape as graphics
# (SubstituteLines 0): the first printer sends lines, boxes and ellipses as printer objects, which
# its page bitmap does not hold. Those pages are written as CUPS raster and run through the peer
# with the PPD of the model's language, so both print the same dots. Prints one markdown row per
# job and model.
#
#   bench/peer_bytes.sh [PELLAHOST] [JOB.json ...]
#
# Default host: build-release/host/pellahost, else build/host/pellahost. Default jobs: the
# bundled sample and the end-to-end jobs. Needs the Debian packages cups (rastertolabel) and
# cups-ppdc (ppdc, sample.drv), and python3 with PIL; exits 77 without them.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
filter=/usr/lib/cups/filter/rastertolabel
driver_file=/usr/share/cups/drv/sample.drv
python=/usr/bin/python3
[ -x "$python" ] || python=python3

for need in "$filter" "$driver_file"; do
  if [ ! -e "$need" ]; then
    echo "skipped: $need is missing (apt-get install cups cups-ppdc)" >&2
    exit 77
  fi
done
if ! command -v ppdc >/dev/null || ! "$python" -c 'import PIL' 2>/dev/null; then
  echo "skipped: ppdc (cups-ppdc) or python3 PIL (python3-pil) is missing" >&2
  exit 77
fi

host="${1:-}"
[ $# -gt 0 ] && shift
if [ -z "$host" ]; then
  for candidate in "$repo/build-release/host/pellahost" "$repo/build/host/pellahost"; do
    if [ -x "$candidate" ]; then
      host="$candidate"
      break
    fi
  done
fi
[ -x "$host" ] || { echo "no pellahost (build it, or pass its path)" >&2; exit 2; }
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=("$repo/data/jobs/sample.json" "$repo"/tests/e2e/jobs/*.json)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ppdc -d "$work/ppd" "$driver_file" 2>/dev/null
# The models and the PPD of their language: the sample file's "ZPL Label Printer" and "EPL2 Label
# Printer".
models=(PLZ203 PLZ300 PLZ600 PLE203 PLE300)
declare -A ppd_of=([PLZ203]=zebra.ppd [PLZ300]=zebra.ppd [PLZ600]=zebra.ppd
                   [PLE203]=zebraep2.ppd [PLE300]=zebraep2.ppd)

# Printers of each model that draw every shape into the page, for the peer's pages.
for model in "${models[@]}"; do
  "$host" --root "$work/root" printer add "raster-$model" --model "$model" >/dev/null
  "$host" --root "$work/root" printer data "raster-$model" 'PrinterDriverData\SubstituteLines' 0 \
    --dword >/dev/null
done

echo "| job | model | dpi | pellahost bytes | rastertolabel bytes | ours / peer |"
echo "|---|---|---:|---:|---:|---:|"
for job in "${jobs[@]}"; do
  name="$(basename "$job" .json)"
  # The copies the job asks for, so that both streams carry the same quantity.
  copies="$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1])).get("settings", {}).get("Quantity", 1))' "$job")"
  for model in "${models[@]}"; do
    dpi="${model#PL?}"
    out="$work/$name-$model"
    # Image paths in a job are relative to the job file, so pellahost runs from anywhere.
    "$host" --root "$work/root" print "$job" --model "$model" --out "$out.prn" >/dev/null
    "$host" --root "$work/root" print "$job" --printer "raster-$model" --out "$out-raster.prn" \
      --page-png "$out-page" >/dev/null
    pages=()
    while [ -e "$out-page-$((${#pages[@]} + 1)).png" ]; do
      pages+=("$out-page-$((${#pages[@]} + 1)).png")
    done
    "$python" "$here/png_to_cups_raster.py" "$dpi" "$copies" "$out.ras" "${pages[@]}"
    PPD="$work/ppd/${ppd_of[$model]}" "$filter" 1 bench "$name" 1 "" "$out.ras" >"$out.peer" 2>/dev/null
    ours=$(stat -c %s "$out.prn")
    peer=$(stat -c %s "$out.peer")
    ratio="$("$python" -c "print('%.2f' % ($ours / $peer))")"
    printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$model" "$dpi" "$ours" "$peer" "$ratio"
  done
done
