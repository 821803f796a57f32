#!/usr/bin/env bash
# Builds the web page and serves it on this machine only (127.0.0.1) with Python's small
# static server, printing the address to open. PORT=N picks the port; without it, the
# first free one from 8000 on. Ctrl-C stops the server.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/install-deps.sh"
bash "$repo/scripts/build-web.sh"
port="${PORT:-$(python3 - <<'PYTHON'
import socket
for port in range(8000, 8100):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        break
PYTHON
)}"
echo
echo "Velkor's page: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
echo
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$repo/web/dist"
