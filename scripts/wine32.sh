#!/usr/bin/env bash
# Runs a 32-bit Windows program under 32-bit Wine, headless and quiet, in a 32-bit Wine
# prefix of its own:
#
#   scripts/wine32.sh PREFIX --init                 finds out how this machine runs 32-bit
#                                                   programs, creates the prefix and starts
#                                                   its Wine server for the test run
#   scripts/wine32.sh PREFIX --stop                 stops that server
#   scripts/wine32.sh PREFIX PROGRAM [ARGUMENT...]  runs a Windows program
#   scripts/wine32.sh PREFIX --then COMMAND [ARGUMENT...]
#                                                   runs a Linux command (one that starts
#                                                   Windows programs through this script)
#
# 32-bit Wine runs directly where the kernel runs 32-bit programs (scripts/runs-32bit.sh).
# Where it does not, --init gives 32-bit Wine under qemu-user one bounded try (at most
# VELKOR_QEMU_SECONDS, 240 by default). When neither works, every form prints
# "skipped: REASON" and exits with status 77, which the tests report as skipped. --init
# records the answer in the prefix; the other forms follow it. One Wine server serves the
# whole run, as for 64-bit programs (scripts/wine-server.sh says why).
#
# VELKOR_NO_32BIT=1 takes this machine as one that runs no 32-bit programs at all, without
# looking and without touching the prefix; VELKOR_NO_32BIT=kernel only takes the kernel
# as one that runs none, so that the try under qemu-user is made.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX --init | $0 PREFIX --stop | $0 PREFIX PROGRAM [ARGUMENT...] | $0 PREFIX --then COMMAND [ARGUMENT...]" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$1"
shift
readonly skipStatus=77

skip() {
    echo "skipped: $1"
    exit "$skipStatus"
}

if [ -n "${VELKOR_NO_32BIT:-}" ] && [ "$VELKOR_NO_32BIT" != 0 ] && [ "$VELKOR_NO_32BIT" != kernel ]; then
    skip "VELKOR_NO_32BIT=$VELKOR_NO_32BIT is set: this machine is taken to run no 32-bit programs, natively or under qemu-user"
fi

mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX="$(cd "$prefix" && pwd)"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer prompts when the prefix is created, and no menu entries or
# file associations written into the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="${HOME:-$WINEPREFIX}"
# Console programs need no display; without one Wine opens no window either.
unset DISPLAY WAYLAND_DISPLAY
# The 64-bit Wine server serves 32-bit programs too, and runs where they cannot.
for server in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32; do
    if [ -x "$server" ]; then
        export WINESERVER="$server"
        break
    fi
done
runnerFile="$WINEPREFIX/velkor-runner"

# The 32-bit loader of the wine32 package.
loader="$(dpkg -L wine32:i386 2>/dev/null | grep -m1 '/wine/wine$' || true)"

# The command that starts a Windows program, for an answer of "native" or "qemu".
loaderFor() {
    if [ "$1" = qemu ]; then
        echo qemu-i386
    fi
    echo "$loader"
}

# How programs run, as --init recorded it: "native", "qemu" or "none REASON".
runner() {
    if [ ! -f "$runnerFile" ]; then
        echo "$0: $WINEPREFIX is not set up: run $0 $prefix --init first" >&2
        exit 2
    fi
    cat "$runnerFile"
}

case "$1" in
    --init)
        rm -f "$runnerFile"
        decide() {
            if [ -z "$loader" ] || [ ! -x "$loader" ]; then
                echo "none 32-bit Wine is not installed (Debian package wine32:i386, after dpkg --add-architecture i386; scripts/install-deps.sh installs it)"
                return
            fi
            local why
            if why="$(bash "$root/scripts/runs-32bit.sh")"; then
                echo native
                return
            fi
            local qemu seconds output status
            qemu="$(command -v qemu-i386 || true)"
            if [ -z "$qemu" ]; then
                echo "none $why, and qemu-user is not installed to run 32-bit Wine under emulation"
                return
            fi
            seconds="${VELKOR_QEMU_SECONDS:-240}"
            echo "Trying 32-bit Wine under qemu-user for at most ${seconds}s ($why)" >&2
            status=0
            output="$(timeout --kill-after=10 "$seconds" "$qemu" "$loader" cmd /c echo velkor-32-bit 2>&1)" || status=$?
            if [ "$status" -eq 0 ] && grep -q velkor-32-bit <<<"$output"; then
                echo qemu
                return
            fi
            [ "$status" -eq 124 ] && output="no answer within ${seconds}s"
            echo "none $why, and 32-bit Wine under qemu-user did not run either ($(tail -1 <<<"$output" | tr -d '\r'))"
        }
        answer="$(decide)"
        if [ "${answer%% *}" = none ]; then
            echo "$answer" >"$runnerFile"
            skip "${answer#none }"
        fi
        mapfile -t windowsLoader < <(loaderFor "$answer")
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            echo "Creating the 32-bit Wine prefix $WINEPREFIX"
            "${windowsLoader[@]}" wineboot --init
            # The prefix is complete once the server has written it out and stopped.
            "$WINESERVER" -w
        fi
        test -f "$WINEPREFIX/system.reg"
        bash "$root/scripts/wine-server.sh" start "$WINESERVER" "${windowsLoader[@]}"
        echo "$answer" >"$runnerFile"
        if [ "$answer" = qemu ]; then
            echo "32-bit Windows programs run here under 32-bit Wine under qemu-user"
        else
            echo "32-bit Windows programs run here under 32-bit Wine"
        fi
        exit 0
        ;;
    --stop)
        # Nothing was started where --init never ran or found no way to run the programs.
        [ -f "$runnerFile" ] || exit 0
        answer="$(runner)"
        [ "${answer%% *}" = none ] && skip "${answer#none }"
        bash "$root/scripts/wine-server.sh" stop "$WINESERVER"
        exit 0
        ;;
    --then)
        shift
        answer="$(runner)"
        [ "${answer%% *}" = none ] && skip "${answer#none }"
        exec "$@"
        ;;
    *)
        answer="$(runner)"
        [ "${answer%% *}" = none ] && skip "${answer#none }"
        mapfile -t windowsLoader < <(loaderFor "$answer")
        exec "${windowsLoader[@]}" "$@"
        ;;
esac
