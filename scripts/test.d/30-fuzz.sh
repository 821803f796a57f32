#!/usr/bin/env bash
# Fuzzing: every target of fuzz/ runs for a bounded time from its committed seeds, then
# replays its seeds and everything the run added as a regression test. Set
# VELKOR_FUZZ_SECONDS to change the time each target gets.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${VELKOR_FUZZ_SECONDS:-45}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
root="$PWD"
for fuzzer in build/fuzz/fuzzers/velkor-fuzz-*; do
    name="$(basename "$fuzzer")"
    name="${name#velkor-fuzz-}"
    seeds="$root/fuzz/corpus/$name"
    grown="$root/build/fuzz/corpus/$name"
    mkdir -p "$grown"
    echo "--- fuzz $name for ${seconds}s"
    # Crash reproducers land in build/fuzz/artifacts/.
    mkdir -p build/fuzz/artifacts
    log="build/fuzz/$name.log"
    status=0
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$root/build/fuzz/artifacts/$name-" \
        "$grown" "$seeds" >"$log" 2>&1 || status=$?
    grep -E '^stat::number_of_executed_units' "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -40 "$log"
        echo "fuzz $name failed (status $status); reproducers in build/fuzz/artifacts/"
        exit 1
    fi
    echo "--- replay the $name corpus"
    "$fuzzer" -runs=0 "$seeds" "$grown" 2>&1 | tail -1
done
