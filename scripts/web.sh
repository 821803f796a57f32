#!/usr/bin/env bash
# Builds the web page and serves it on this machine only (127.0.0.1) with Python's small
# static server, printing the address to open. PORT=N picks the port; without it, the
# first free one from 8000 on. Ctrl-C stops the server.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
port="${PORT:-}"
if [[ -n "$port" ]] && ! { [[ "$port" =~ ^[0-9]{1,5}$ ]] && ((10#$port >= 1 && 10#$port <= 65535)); }; then
    echo "web.sh: PORT=$port: give a port number from 1 to 65535, or no PORT for the first free one from 8000" >&2
    exit 2
fi
bash "$repo/scripts/install-deps.sh"
bash "$repo/scripts/build-web.sh"
# The address is printed once the server holds its port, so it is never one that fails.
exec python3 - "$repo/web/dist" "$port" <<'PYTHON'
import functools
import http.server
import sys

folder, wanted = sys.argv[1], sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = None
reason = ""
for port in [int(wanted)] if wanted else range(8000, 8100):
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        break
    except OSError as error:
        reason = error.strerror
if server is None:
    print(f"web.sh: cannot serve on 127.0.0.1:{wanted}: {reason}; give another PORT" if wanted
          else "web.sh: no free port from 8000 to 8099 on 127.0.0.1; give one with PORT=N",
          file=sys.stderr)
    sys.exit(1)
print(f"\nVelkor's page: http://127.0.0.1:{server.server_address[1]}/  (Ctrl-C stops the server)\n",
      flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    print()
PYTHON
