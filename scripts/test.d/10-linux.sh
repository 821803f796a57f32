#!/usr/bin/env bash
# The plug-in and its tools on Linux: plain, AddressSanitizer + UndefinedBehaviorSanitizer,
# and ThreadSanitizer builds, each running the whole suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
for preset in default asan tsan; do
    echo "--- $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
