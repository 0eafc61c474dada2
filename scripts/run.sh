#!/usr/bin/env bash
# Builds the viewer and starts it in a window on the bundled sample images. Arguments are passed
# on to the program (see --help). The program runs where the caller stands, so relative paths
# (--drive A=./ECHODATA, --keys, --out, --pages) and Alt+S screenshots resolve there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(
  cd "$root"
  scripts/setup.sh
  scripts/configure.sh default
  cmake --build --preset default -j "$(nproc)" --target yomitas >&2
)
exec "$root/build/default/src/host/yomitas" "$@"
