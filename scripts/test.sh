#!/usr/bin/env bash
# Builds the project in the given preset (default: default) and runs every test with CTest. Under CI
# (CI=true) a compiler warning is an error.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh
werror=OFF
if [ "${CI:-}" = true ]; then
  werror=ON
fi
# The web page first, so that the browser tests among the default preset's find it.
if [ "$preset" = default ] && command -v em++ >/dev/null; then
  scripts/configure.sh web -DYOMITAS_WERROR="$werror"
  cmake --build --preset web -j "$(nproc)"
fi
scripts/configure.sh "$preset" -DYOMITAS_WERROR="$werror"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
