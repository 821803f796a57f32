#!/usr/bin/env bash
# The Windows builds: 32-bit and 64-bit Velkor.dll and velkor-replay.exe, cross-compiled.
# Both DLLs are checked statically, then each runs under Wine of its own width: every
# conformance script and every settings-text script through the Linux build's conformance
# test, the hard-case table of real value texts against glibc, and the Windows test
# programs. Each build's Wine prefix lives in its build folder (build/win32/wineprefix,
# build/win64/wineprefix) and is created once. Where this machine runs no 32-bit programs,
# the 32-bit runs are reported skipped with the reason (scripts/wine32.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

echo "--- default (the Linux programs that drive and judge the Wine runs)"
cmake --preset default >/dev/null
cmake --build --preset default -j 2 --target velkor_conformance_test velkor_real_text_reference \
    velkor_replay_wine_test

for preset in win32 win64; do
    echo "--- $preset"
    started=$SECONDS
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j 2
    ctest --preset "$preset" -j2
    if [ "$preset" = win32 ]; then
        status=0
        answer="$(bash scripts/wine32.sh build/win32/wineprefix --then true)" || status=$?
        if [ "$status" -eq 77 ]; then
            echo "*** The 32-bit DLL's runs were SKIPPED, ${answer}"
            echo "*** Only its static checks ran."
        fi
    fi
    if [ "$preset" = win64 ]; then
        # The events sent from inside Windows need a console that delivers them.
        skipped="$(grep -h -m1 '^SKIPPED: the console control events' \
            build/win64/Testing/Temporary/LastTest.log || true)"
        if [ -n "$skipped" ]; then
            echo "*** windows64-interrupt-events was SKIPPED: ${skipped#SKIPPED: the console control events: }"
            echo "*** Ctrl-C reached velkor-sim.exe through Wine instead (windows64-interrupt-ctrl-c-under-wine)."
        fi
    fi
    echo "--- $preset took $((SECONDS - started)) s"
done
