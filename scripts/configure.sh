#!/usr/bin/env bash
# Configures a CMake preset; further arguments go to cmake (-DNAME=VALUE). A build tree made
# earlier with another generator (the presets used Unix Makefiles before Ninja) cannot be
# reconfigured in place, so it is made afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
shift
cache="build/$preset/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  rm -rf "build/$preset"
fi
cmake --preset "$preset" "$@" >/dev/null
