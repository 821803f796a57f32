#!/usr/bin/env bash
# A plain Release build, as a user who picks no preset makes it: natively and for 32-bit
# Windows with the MinGW toolchain file, every warning an error. The presets build with
# their own flags; Release builds at -O3, where compilers warn of things -O2 does not see.
# Only built, not tested: the presets' stages run the tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

for target in linux win32; do
    echo "--- Release, $target"
    started=$SECONDS
    toolchain=()
    if [ "$target" = win32 ]; then
        toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake)
    fi
    cmake -S . -B "build/release-$target" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "${toolchain[@]}" >/dev/null
    cmake --build "build/release-$target" -j 2
    echo "--- Release, $target took $((SECONDS - started)) s"
done
