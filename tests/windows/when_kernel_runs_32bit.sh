#!/usr/bin/env bash
# Runs the command where this machine's kernel runs 32-bit programs; elsewhere reports it
# skipped (status 77) with the reason. velkor-replay starts 32-bit Wine directly, never
# under qemu-user, so its runs of the 32-bit DLL need such a kernel.
#
#   when_kernel_runs_32bit.sh COMMAND [ARGUMENT...]
set -uo pipefail
if ! why="$(bash "$(dirname "$0")/../../scripts/runs-32bit.sh")"; then
    echo "skipped: $why; velkor-replay runs the 32-bit DLL only under 32-bit Wine started directly"
    exit 77
fi
exec "$@"
