#!/usr/bin/env bash
# Builds the project in the given preset (default: default) and runs every test with CTest. Under CI
# (CI=true) a compiler warning is an error.
#   scripts/test.sh [-j N] [PRESET]
# -j N builds and tests N at a time (default: CMAKE_BUILD_PARALLEL_LEVEL if set, else every
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if [ "${1:-}" = -j ]; then
  jobs="${2:?-j needs a number}"
  shift 2
fi
preset="${1:-default}"
scripts/setup.sh --dev
werror=OFF
if [ "${CI:-}" = true ]; then
  werror=ON
fi
# The web page first, so that the browser tests among the default preset's find it.
if [ "$preset" = default ] && command -v em++ >/dev/null; then
  scripts/configure.sh web -DYOMITAS_WERROR="$werror"
  cmake --build --preset web -j "$jobs"
fi
options=(-DYOMITAS_WERROR="$werror" -DYOMITAS_BUILD_TESTS=ON)
if [ "$preset" = default ]; then
  options+=(-DYOMITAS_BUILD_BENCH=ON)
fi
scripts/configure.sh "$preset" "${options[@]}"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
