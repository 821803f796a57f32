#!/usr/bin/env bash
# The README's first command: installs what is missing, builds the plug-in and velkor-sim,
# and runs velkor-sim's built-in demo, which writes its chart and trace into the current
# directory. Any arguments go to velkor-sim (a scenario file, --chart, --trace, ...).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/install-deps.sh"
(
    cd "$repo"
    cmake --preset default >/dev/null
    cmake --build --preset default --target velkor-sim
)
"$repo/build/default/velkor-sim" "$@"
if [ $# -eq 0 ]; then
    echo
    echo "Open the demo's chart in a browser: $(pwd)/velkor-demo.svg"
fi
