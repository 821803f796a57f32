#!/usr/bin/env bash
# Builds the plug-in and velkor-replay, then replays an example call script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target Velkor velkor-replay
script="${1:-examples/stop-signal.calls}"
echo "--- transcript of $script"
build/default/velkor-replay build/default/Velkor.so "$script"
