#!/usr/bin/env bash
# Whole-process figures, ours beside the peers in one run: a headless start-up with one SNAP, the
# same with no window library or printing involved being the point; `yomitas --help`; /bin/true
# (the floor of starting any process); ImageMagick rendering one image through a colour table
# into a PNG; medcon converting it to a PNG through a colour map. A peer that is not installed is
# skipped. Prints the median wall time of each, its ratio to /bin/true and to ours, the CPU time
# of our run (perf stat, when there is perf) and the peak resident set (GNU time, when there).
#   bench/whole_process.sh [path/to/yomitas] [runs]   (default: the default preset's build, 21)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
yomitas="$(realpath "${1:-$root/build/default/src/host/yomitas}")"
runs="${2:-21}"
image="$root/data/ECHODATA/CT01.IMG"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "SNAP start" >snap.keys

# The median, in milliseconds, of the wall time of `runs` runs of the command (output discarded).
median_ms() {
  local times=() start end i
  "$@" >/dev/null 2>&1  # one warm-up run, so that every run finds the files in the page cache
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    times+=("$(((${end/./} - ${start/./})))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}'
}

names=()
commands=()
add() {
  names+=("$1")
  shift
  commands+=("$(printf '%q ' "$@")")
}

add "yomitas headless, one SNAP" "$yomitas" --headless --keys snap.keys --out out
add "yomitas --help" "$yomitas" --help
add "/bin/true" /bin/true
# ImageMagick: the grey image through a 256-entry colour table into a PNG. A real ImageMagick
# only: some machines have a stand-in `convert` that cannot do this.
if convert -version 2>/dev/null | grep -q ImageMagick; then
  convert -size 1x256 gradient:blue-red clut.png
  add "ImageMagick convert" convert -size 256x256 -depth 8 "gray:$image" clut.png -clut im.png
fi
# medcon reads the raw image through an InterFile header and writes a PNG through its rainbow map.
if command -v medcon >/dev/null; then
  cp "$image" image.img
  printf '%s\n' '!INTERFILE :=' '!imaging modality := nucmed' '!version of keys := 3.3' \
    '!name of data file := image.img' '!total number of images := 1' \
    '!number format := unsigned integer' '!number of bytes per pixel := 1' \
    '!matrix size [1] := 256' '!matrix size [2] := 256' '!END OF INTERFILE :=' >image.hdr
  add "medcon" medcon -f image.hdr -c png -mr -o medcon
fi

declare -A wall
for i in "${!names[@]}"; do
  wall[$i]="$(eval "median_ms ${commands[$i]}")"
done
true_ms="${wall[2]}"
ours_ms="${wall[0]}"
printf '%-30s %10s %10s %10s\n' "whole process (median of $runs)" "wall ms" "x true" "x ours"
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v w="${wall[$i]}" -v t="$true_ms" -v o="$ours_ms" \
    'BEGIN {printf "%-30s %10.2f %10.1f %10.2f\n", n, w, w / t, w / o}'
done

if command -v perf >/dev/null && perf stat -x, -e task-clock true >/dev/null 2>&1; then
  cpu="$(perf stat -x, -e task-clock -r "$runs" "$yomitas" --headless --keys snap.keys --out out \
    2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}')"
  printf 'CPU of the headless run with one SNAP: %.2f ms (task-clock, mean of %s)\n' "$cpu" "$runs"
fi
if [ -x /usr/bin/time ]; then
  rss="$(/usr/bin/time -f %M "$yomitas" --headless --keys snap.keys --out out 2>&1 >/dev/null)"
  echo "Peak RSS of the headless run with one SNAP: ${rss} KB"
fi
