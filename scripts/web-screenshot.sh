#!/usr/bin/env bash
# Takes the README's picture of the web page with headless Chromium: builds the page,
# serves it on 127.0.0.1 for a moment and writes the PNG, by default to
# docs/images/velkor-web.png (or to the path given).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
if (($# > 1)); then
    echo "usage: bash scripts/web-screenshot.sh [OUT.png]" >&2
    exit 2
fi
out="$(realpath -m "${1:-$repo/docs/images/velkor-web.png}")"
if [[ -d "$out" || "$out" != *.png ]]; then
    echo "web-screenshot.sh: ${1}: give the file to write, ending in .png" >&2
    exit 2
fi
bash "$repo/scripts/install-deps.sh"
bash "$repo/scripts/build-web.sh"
mkdir -p "$(dirname "$out")"
node "$repo/web/scripts/screenshot.mjs" "$out"
