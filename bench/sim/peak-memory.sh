#!/usr/bin/env bash
# Peak memory (the largest resident set, as /usr/bin/time -v gives it) and wall time of
# `velkor-sim run` over the long line of long-route.sh at 1 ms frames, for each length and
# with no output (-q), each output alone, and every output; and the chart's size.
#
#   bench/sim/peak-memory.sh [VELKOR_SIM] [HOURS...]     (default build/bench/velkor-sim; 1 3 12)
#
# The outputs go to a temporary folder, removed at the end (a 12-hour trace takes 4 GB).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sim="$(realpath "${1:-build/bench/velkor-sim}")"
shift || true
hours=("$@")
if [ ${#hours[@]} -eq 0 ]; then
    hours=(1 3 12)
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-6s %-10s %12s %9s %12s\n' hours outputs "peak (MB)" "time (s)" "chart (KB)"
for h in "${hours[@]}"; do
    "$here/long-route.sh" "$h" 1 >"$work/route.toml"
    for outputs in none chart trace record all; do
        case "$outputs" in
            none) args=() ;;
            chart) args=(--chart "$work/c.svg") ;;
            trace) args=(--trace "$work/t.csv") ;;
            record) args=(--record "$work/r.calls") ;;
            all) args=(--chart "$work/c.svg" --trace "$work/t.csv" --record "$work/r.calls") ;;
        esac
        /usr/bin/time -v "$sim" run "$work/route.toml" -q "${args[@]}" >/dev/null \
            2>"$work/time.txt"
        peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
        wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")"
        seconds="$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' \
            <<<"$wall")"
        chart="-"
        if [ -f "$work/c.svg" ]; then
            chart=$(($(stat -c %s "$work/c.svg") / 1024))
        fi
        printf '%-6s %-10s %12d %9.1f %12s\n' "$h" "$outputs" $((peak / 1024)) "$seconds" "$chart"
        rm -f "$work/c.svg" "$work/t.csv" "$work/r.calls"
    done
done
