#!/usr/bin/env bash
# Keeps the Wine server of the prefix in WINEPREFIX up for a whole test run, so that no
# program of the run meets a server that is stopping (scripts/wine64.sh, scripts/wine32.sh):
#
#   scripts/wine-server.sh start SERVER LOADER...
#       ends a server left over from an earlier run, starts one that waits for programs for
#       up to 10 minutes after the last one, and starts Wine's own background programs
#       (services, device drivers) through LOADER... (the command that runs a Windows
#       program)
#   scripts/wine-server.sh stop SERVER
#       ends the server and those background programs
#
# The background programs live as long as the server and keep the streams of the program
# that started them: started by a test, they would hold its output open, and the test
# runner would wait for them until the server ends. Started here, they hold /dev/null.
set -euo pipefail

usage() {
    echo "usage: WINEPREFIX=PREFIX $0 start SERVER LOADER... | WINEPREFIX=PREFIX $0 stop SERVER" >&2
    exit 2
}
if [ $# -lt 2 ] || [ -z "${WINEPREFIX:-}" ]; then
    usage
fi
action="$1"
server="$2"
shift 2
readonly idleSeconds=600

case "$action" in
    start)
        [ $# -ge 1 ] || usage
        # A server is already up: one from a run cut short, or the short-lived one of the
        # prefix's creation. Only a server started here stays up between programs.
        "$server" -k 2>/dev/null || true
        "$server" -w
        # The server goes to the background; with its streams on the terminal or on the
        # test runner's pipes, the runner would wait for it to end.
        status=0
        "$server" "-p$idleSeconds" </dev/null >/dev/null 2>&1 || status=$?
        case "$status" in
            0) ;;
            # Another server came up in between: the programs use that one.
            2) echo "A Wine server of $WINEPREFIX was started meanwhile; it is used as it is" ;;
            *)
                echo "$0: cannot start the Wine server $server (status $status)" >&2
                exit 1
                ;;
        esac
        if ! "$@" cmd /c exit 0 </dev/null >/dev/null 2>&1; then
            echo "$0: Wine did not run a program in $WINEPREFIX: $* cmd /c exit 0 failed" >&2
            exit 1
        fi
        ;;
    stop)
        # Nothing to stop is fine: the server may have ended by itself.
        "$server" -k 2>/dev/null || true
        "$server" -w
        ;;
    *) usage ;;
esac
