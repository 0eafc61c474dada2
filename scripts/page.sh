#!/usr/bin/env bash
# Builds the viewer's web page (the web preset, with Debian's emscripten) and serves its folder on
# loopback for a browser: http://127.0.0.1:8000/, or the port given. The server only hands out the
# page's static files; what the person opens in the page stays in the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --web
scripts/configure.sh web
cmake --build --preset web -j "$(nproc)"
port="${1:-8000}"
echo "The page: http://127.0.0.1:$port/ (Ctrl+C stops the server)" >&2
exec python3 -m http.server --bind 127.0.0.1 --directory build/web/page "$port"
