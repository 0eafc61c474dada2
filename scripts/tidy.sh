#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file under src/, using the
# default preset's compile_commands.json (scripts/test.sh makes it); any finding fails the run.
# The build's -Werror (under CI) is lifted for clang-tidy's own compile, whose clang warns of
# more than the GCC build does; its checks, not the compiler's warnings, are what it holds to.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev
if [ ! -f build/default/compile_commands.json ]; then
  scripts/configure.sh default
fi
# The generated font table is built first: files that include it cannot be read without it.
cmake --build --preset default --target yomitas_platform -j "$(nproc)" >/dev/null
run-clang-tidy -p build/default -j "$(nproc)" -quiet -extra-arg=-Wno-error "$PWD/src/" >build/default/clang-tidy.log 2>&1 ||
  { grep -E "warning:|error:" build/default/clang-tidy.log | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
    echo "clang-tidy: findings above (whole log: build/default/clang-tidy.log)" >&2; exit 1; }
echo "clang-tidy: src/ is clean" >&2
