#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libsqlite3-dev libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  nlohmann-json3-dev
  python3-pil netpbm
  zint zxing-cpp-tools
  tesseract-ocr  # reads the printed text back in the end-to-end check of device text
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# node and npm run the ZPL renderer of the end-to-end check (tests/e2e): the ones installed when
# present, whatever their source, else Debian's.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "installing: nodejs npm"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq nodejs npm
fi
# The renderer itself at the version the lock file pins, installed again only when it differs.
e2e="$(cd "$(dirname "$0")/../tests/e2e" && pwd)"
want=$(node -p "require('$e2e/package-lock.json').packages['node_modules/zpl-renderer-js'].version")
have=$(node -p "try { require('$e2e/node_modules/zpl-renderer-js/package.json').version } catch { '' }")
if [ "$want" != "$have" ]; then
  npm ci --prefix "$e2e" --no-audit --no-fund
fi
