#!/usr/bin/env bash
# velkor-sim.exe under Wine, given Ctrl-C as a terminal gives it: Wine turns the SIGINT its
# process gets into Windows' CTRL_C_EVENT for the console control handlers. During a run
# (its trace, chart and recording being written) and during a check's sweep (two workers,
# the reports, the chart and a --record-worst folder it made), the tool must end every
# worker, leave the folder as it was and exit with 130, as on Linux.
#
#   interrupt_under_wine.sh EXAMPLES VELKOR-SIM.EXE WINE-COMMAND...
set -euo pipefail
examples="$1"
sim="$2"
shift 2
wine=("$@")

work="$(mktemp -d "${TMPDIR:-/tmp}/velkor-wine-interrupt-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# A copy of the program in a folder of this run's own, so that its processes (Wine runs
# each as a Linux process) are told from any other velkor-sim.exe by their command line.
mkdir "$work/bin"
cp "$sim" "$work/bin/velkor-sim.exe"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The Linux process ids whose command line matches.
processes() {
    pgrep -f -- "$1" || true
}

interrupt() {
    local name="$1" command="$2" folder="$work/$1" tool="" workers="" tries=0 status=0 before
    shift 2
    mkdir "$folder"
    if [ "$command" = check ]; then
        { cat "$examples/demo.toml"; printf '\n[check]\ncareless_over = [5, 10, 15, 20, 25, 30, 35, 40]\n'; } \
            >"$folder/long.toml"
    else
        # The train never moves, 1 ms frames, to the 12-hour limit.
        printf '[train]\npower_acceleration = [1.0]\nfull_acceleration_up_to = 40\nbrake_deceleration = [1.0]\nemergency_deceleration = 4.0\n[run]\nuntil_position = 2000\nframe_step = 1\n' \
            >"$folder/long.toml"
    fi
    before="$(ls -A "$folder")"
    (cd "$folder" && exec "${wine[@]}" "$work/bin/velkor-sim.exe" "$command" long.toml "$@" \
        >"$work/$name.out" 2>&1) &
    local started=$!
    # The workers' command lines name the program by its Windows path (Z:\tmp\...).
    local pattern="${work##*/}.bin.velkor-sim\\.exe"
    while [ "$tries" -lt 1200 ]; do
        tool="$(processes "$pattern $command" | head -1)"
        workers="$(processes "$pattern --sweep-worker" | tr '\n' ' ')"
        if [ -n "$tool" ] && ls -A "$folder" | grep -q '\.tmp-' &&
            { [ "$command" = run ] || [ "$(wc -w <<<"$workers")" -eq 2 ]; }; then
            break
        fi
        sleep 0.05
        tries=$((tries + 1))
    done
    if [ "$tries" -ge 1200 ]; then
        kill "$started" 2>/dev/null || true
        fail "$name: the moment never came: $(tail -3 "$work/$name.out")"
        return
    fi
    local failed=$failures
    kill -INT "$tool"
    wait "$started" || status=$?
    [ "$status" -eq 130 ] || fail "$name: exit code $status, not 130: $(tail -3 "$work/$name.out")"
    [ "$(ls -A "$folder")" = "$before" ] ||
        fail "$name: left behind: $(ls -A "$folder" | tr '\n' ' ')"
    tries=0
    while [ -n "$(processes "$pattern")" ] && [ "$tries" -lt 100 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    [ -z "$(processes "$pattern")" ] || fail "$name: a process of velkor-sim.exe still runs"
    [ "$failures" -ne "$failed" ] ||
        echo "$name: Ctrl-C: exit code $status, the folder as it was${workers:+, both workers ended}"
}

interrupt RunMidRunByCtrlC run --trace t.csv --chart c.svg --record r.calls
interrupt CheckMidSweepByCtrlC check --jobs 2 --report r.md --report r.json --chart c.svg \
    --record-worst worst
passed=$((2 - failures))
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
