#!/usr/bin/env bash
# The Windows builds: 32-bit and 64-bit Velkor.dll and velkor-replay.exe, cross-compiled.
# Both DLLs are checked statically; the 64-bit build also runs under 64-bit Wine: every
# conformance script through the Linux build's conformance test, and the Windows test
# program. The Wine prefix lives in build/win64/wineprefix and is created once.
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- default (the conformance test that drives the Wine replays)"
cmake --preset default >/dev/null
cmake --build --preset default -j 2 --target velkor_conformance_test

for preset in win32 win64; do
    echo "--- $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j 2
    ctest --preset "$preset" -j2
done
