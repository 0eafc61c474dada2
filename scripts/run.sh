#!/usr/bin/env bash
# Builds the viewer and starts it in a window on the bundled sample images. Arguments are passed
# on to the program (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target yomitas
exec build/default/src/host/yomitas "$@"
