#!/usr/bin/env bash
# Builds the web page into web/dist: velkor-sim's code as WebAssembly (the wasm preset,
# Debian's Emscripten), the page's npm packages as package-lock.json pins them, and the
# bundle. Called by scripts/web.sh, scripts/web-screenshot.sh and the web test stage.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v npm >/dev/null; then
    echo "build-web: npm is missing: the page is built with Node.js's npm (Node.js 18 or later)" >&2
    exit 1
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm
# npm ci when the installed packages are not those of the lock file.
if ! cmp -s web/package-lock.json web/node_modules/.velkor-installed-lock; then
    (cd web && npm ci --no-audit --no-fund)
    cp web/package-lock.json web/node_modules/.velkor-installed-lock
fi
node web/build.mjs
