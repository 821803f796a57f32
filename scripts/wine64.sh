#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine, headless and quiet, in a Wine prefix of its own:
#
#   scripts/wine64.sh PREFIX PROGRAM [ARGUMENT...]
#   scripts/wine64.sh PREFIX --init       creates the prefix unless it is there already,
#                                         and starts its Wine server for the test run
#   scripts/wine64.sh PREFIX --stop       stops that server
#
# Wine creates a missing prefix on first use, which takes a while; a test run does it once
# with --init before it starts any program, and ends with --stop (see tests/windows). The
# 64-bit loader is taken from the wine64 package itself: it may not be on the PATH, and
# where 32-bit Wine is installed too, "wine" may pick a loader that this kernel cannot start.
#
# Between two programs Wine's server normally stops after 3 idle seconds, writing the
# registry out as it goes; a program started meanwhile finds the server's lock taken and
# its socket gone, and gives up ("a wine server seems to be running, but I cannot connect
# to it"). On a loaded machine that happens now and then, so a test run keeps one server
# up throughout: started by --init, it waits for programs until --stop, or for at most
# 10 minutes after the last one when a run is cut short.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGUMENT...] | $0 PREFIX --init | $0 PREFIX --stop" >&2
    exit 2
fi
prefix="$1"
shift

# The package's own program of that name, else the one on the PATH.
wineProgram() {
    local found
    found="$(dpkg -L wine64 2>/dev/null | grep -m1 "/$1\$" || true)"
    if [ -z "$found" ] || [ ! -x "$found" ]; then
        found="$(command -v "$1" || true)"
    fi
    if [ -z "$found" ]; then
        echo "$0: $1 is missing (Debian package wine64)" >&2
        exit 127
    fi
    echo "$found"
}
loader="$(wineProgram wine64)"

mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX="$(cd "$prefix" && pwd)"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts when the prefix is created, and no menu entries or
# file associations written into the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="${HOME:-$WINEPREFIX}"
# Console programs need no display; without one Wine opens no window either.
unset DISPLAY WAYLAND_DISPLAY

case "$1" in
    --init)
        server="$(wineProgram wineserver64)"
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            echo "Creating the Wine prefix $WINEPREFIX"
            "$loader" wineboot --init
            # The prefix is complete once the server has written it out and stopped.
            "$server" -w
        fi
        test -f "$WINEPREFIX/system.reg"
        bash "$(dirname "$0")/wine-server.sh" start "$server" "$loader"
        exit
        ;;
    --stop)
        bash "$(dirname "$0")/wine-server.sh" stop "$(wineProgram wineserver64)"
        exit
        ;;
esac
exec "$loader" "$@"
