#!/usr/bin/env bash
# Builds the viewer and starts it in a window on the bundled sample images. Arguments are passed
# on to the program (see --help), except a first -j N, which builds N at a time (default:
# CMAKE_BUILD_PARALLEL_LEVEL if set, else every processor). The program runs where the caller
# stands, so relative paths (--drive A=./ECHODATA, --keys, --out, --pages) and Alt+S screenshots
# resolve there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if [ "${1:-}" = -j ]; then
  jobs="${2:?-j needs a number}"
  shift 2
fi
(
  cd "$root"
  scripts/setup.sh
  scripts/configure.sh default
  cmake --build --preset default -j "$jobs" --target yomitas >&2
)
exec "$root/build/default/src/host/yomitas" "$@"
