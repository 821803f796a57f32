#!/usr/bin/env bash
# Instructions per Elapse, counted by callgrind while velkor-replay replays the fixed call
# scripts of bench/callgrind/ against Velkor.so. The count is deterministic for a build,
# so it can be compared between commits. Prints, for each script, the fewest, mean and
# most instructions that one Elapse of its steady frames took (the frames after the ones
# the script itself holds).
#
# Fails when the busiest frame (the most of any script) takes more than 10 % above the
# reference count in bench/callgrind/busiest-frame-reference, the figure measured when the
# frame was last looked at; a change that makes the frame cheaper lowers the reference.
#
#   scripts/callgrind-elapse.sh [BUILD_DIR]     (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
frames=300
frame_ms=16
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
    build=build/default
fi
cmake --build "$build" --target Velkor velkor-replay >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

reference="$(tr -d '[:space:]' <bench/callgrind/busiest-frame-reference)"
busiest=0
printf '%-20s %7s %6s %6s %6s\n' script frames fewest mean most
for setup in bench/callgrind/*.calls; do
    name="$(basename "$setup" .calls)"
    speed="$(sed -n 's/^# frames at \([^ ]*\) km\/h$/\1/p' "$setup")"
    lead="$(grep -c '^Elapse ' "$setup" || true)"
    last="$(sed -n 's/^Elapse [^ ]* \([0-9]*\)$/\1/p' "$setup" | tail -1)"
    script="$work/$name.calls"
    cp "$setup" "$script"
    awk -v n="$frames" -v t="${last:-0}" -v step="$frame_ms" -v v="$speed" \
        'BEGIN { for (i = 1; i <= n; i++) print "Elapse " v " " t + i * step }' >>"$script"
    mkdir "$work/$name"
    valgrind --tool=callgrind --callgrind-out-file="$work/$name/out" --collect-atstart=no \
        --toggle-collect=Elapse --dump-after=Elapse \
        "$build/velkor-replay" "$build/Velkor.so" "$script" >/dev/null 2>"$work/$name.log"
    # One dump per Elapse, numbered in call order; the steady frames follow the lead.
    row="$(for ((i = lead + 1; i <= lead + frames; i++)); do
        sed -n 's/^totals: //p' "$work/$name/out.$i"
    done | awk -v name="$name" '
        { n++; sum += $1; if (n == 1 || $1 < low) low = $1; if ($1 > high) high = $1 }
        END { printf "%-20s %7d %6d %6.1f %6d\n", name, n, low, sum / n, high }')"
    echo "$row"
    most="$(awk '{ print $5 }' <<<"$row")"
    if [ "$most" -gt "$busiest" ]; then busiest="$most"; fi
done
limit=$((reference * 110 / 100))
if [ "$busiest" -gt "$limit" ]; then
    echo "FAIL: the busiest frame takes $busiest instructions, more than $limit (10 % above" \
        "the reference $reference of bench/callgrind/busiest-frame-reference)" >&2
    exit 1
fi
echo "busiest frame: $busiest instructions (reference $reference, limit $limit)"
