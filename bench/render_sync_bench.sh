#!/usr/bin/env bash
# What --sync costs: yomitas render on 1,000 images as whole processes, with and without --sync,
# the runs taken in turn so that both meet the same load, each into a fresh output folder. Prints
# the median of each and the difference per image.
#   bench/render_sync_bench.sh [BUILD_DIR] [RUNS] [-- RENDER OPTIONS...]
#   (default build/default, 5 runs; e.g. -- --jobs 1 --hard-copy)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
runs=${2:-5}
shift $(($# > 2 ? 2 : $#))
[[ ${1:-} == -- ]] && shift
yomitas=$build/src/host/yomitas
[[ -x $yomitas ]] || { echo "no $yomitas: build the default preset first" >&2; exit 1; }
images=1000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
for ((k = 0; k < images; ++k)); do
  cp "$repo/data/ECHODATA/CT01.IMG" "$work/in/$(printf 'IMG%05d.IMG' "$k")"
done

# One run's wall time in microseconds, into a fresh output folder.
run_us() {
  rm -rf "$work/out"
  local start=$EPOCHREALTIME
  "$yomitas" render "$@" --out "$work/out" "$work/in" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_us "$@" >/dev/null  # warm-up: the inputs in the page cache
plain=() synced=()
for ((r = 0; r < runs; ++r)); do
  plain+=("$(run_us "$@")")
  synced+=("$(run_us --sync "$@")")
done
plain_us=$(printf '%s\n' "${plain[@]}" | median)
synced_us=$(printf '%s\n' "${synced[@]}" | median)
awk -v p="$plain_us" -v s="$synced_us" -v n="$images" -v runs="$runs" -v opts="$*" 'BEGIN {
  printf "render %s of %d images, median of %d whole processes:\n", opts, n, runs
  printf "  without --sync %8.1f ms (%.3f ms per image)\n", p / 1000, p / 1000 / n
  printf "  with --sync    %8.1f ms (%.3f ms per image)\n", s / 1000, s / 1000 / n
  printf "  --sync costs   %8.1f ms (%.3f ms per image, %.1fx)\n", (s - p) / 1000, (s - p) / 1000 / n, s / p
}'
