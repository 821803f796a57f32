#!/usr/bin/env bash
# The web page: velkor-sim's code built to WebAssembly (the wasm preset), the page bundled,
# and its tests in Debian's Chromium, headless, driven by puppeteer-core: the page itself,
# the page as route authors use it (on a phone, by keyboard, with axe-core, long runs),
# every example byte for byte against the native velkor-sim, and the screenshot command.
# Then the page's benchmark once, whose figures are printed and judged by nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The native velkor-sim and timing program that the tests and the benchmark compare with.
cmake --preset default >/dev/null
cmake --build --preset default --target velkor-sim velkor-web-timing
bash scripts/build-web.sh
(cd web && node --test --test-concurrency=1 test/*.test.mjs)
(cd web && node bench/redraw.mjs 50)
