#!/usr/bin/env bash
# Static checks of our own code: clang-format leaves every file as it is, and clang-tidy
# (the checks of .clang-tidy) finds nothing in src/ and tools/, on the default build's
# compile commands.
set -euo pipefail
cd "$(dirname "$0")/../.."
echo "--- clang-format"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "--- clang-tidy"
cmake --preset default >/dev/null
cmake --build --preset default --target velkor_sim  # generated sources the tools include
run-clang-tidy -quiet -p build/default -j "$(nproc)" \
    -extra-arg=-Wno-ignored-optimization-argument "$PWD/(src|tools)/" >/tmp/velkor-clang-tidy.log 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' /tmp/velkor-clang-tidy.log | grep -E 'warning:|error:' | sort -u
    echo "clang-tidy found the problems above"
    exit 1
}
echo "clang-tidy: no findings"
