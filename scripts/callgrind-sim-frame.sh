#!/usr/bin/env bash
# Instructions per simulated frame of the demo, counted by callgrind over
# `velkor-sim run examples/demo.toml -q`: the run is made at its 16 ms frames and again at
# 8 ms, which doubles its frames and leaves what is done once (start-up, reading the
# scenario, the account) the same, so the difference of the two counts over the difference
# of their frames is what one frame costs: the plug-in's Elapse and the host's part around
# it (the train, the driver, the route, the sample). The count is deterministic for a build.
#
# Fails when a frame takes more than 10 % above the reference count in
# bench/callgrind/sim-frame-reference, the figure measured when the frame loop was last
# looked at; a change that makes the frame cheaper lowers the reference.
#
#   scripts/callgrind-sim-frame.sh [BUILD_DIR]     (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
    build=build/default
fi
cmake --build "$build" --target velkor-sim >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

reference="$(tr -d '[:space:]' <bench/callgrind/sim-frame-reference)"
declare -A count frames
for step in 16 8; do
    scenario="$work/demo-$step.toml"
    sed "s/^frame_step = 16 /frame_step = $step /" examples/demo.toml >"$scenario"
    grep -q "^frame_step = $step " "$scenario"
    "$build/velkor-sim" run "$scenario" -q --trace "$work/trace-$step.csv" >/dev/null
    frames[$step]=$(($(wc -l <"$work/trace-$step.csv") - 1))
    valgrind --tool=callgrind --callgrind-out-file="$work/out-$step" \
        "$build/velkor-sim" run "$scenario" -q >/dev/null 2>"$work/log-$step"
    count[$step]="$(sed -n 's/^totals: //p' "$work/out-$step")"
    printf 'frame_step %2d ms: %7d frames, %11d instructions\n' "$step" "${frames[$step]}" \
        "${count[$step]}"
done
perFrame=$(((count[8] - count[16]) / (frames[8] - frames[16])))
limit=$((reference * 110 / 100))
if [ "$perFrame" -gt "$limit" ]; then
    echo "FAIL: a simulated frame takes $perFrame instructions, more than $limit (10 % above" \
        "the reference $reference of bench/callgrind/sim-frame-reference)" >&2
    exit 1
fi
echo "simulated frame: $perFrame instructions (reference $reference, limit $limit)"
