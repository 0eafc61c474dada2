#!/usr/bin/env bash
# Whole-process figures, ours beside the peers and the floors in one run: one image rendered
# (`render --jobs 1` of one image); a headless start-up with one SNAP, the same with no window
# library or printing involved being the point; `yomitas --help`; /bin/true (the floor of starting
# any process); png_floor, the floor of one image as a whole process (start, read the image,
# compose and deflate the picture with ISA-L, write it), linked as yomitas is, and its --copy
# (read and write only); ImageMagick rendering one image through a colour table into a PNG;
# medcon converting it to a PNG through a colour map. A peer that is not installed is skipped.
# With a second yomitas (an older commit's build, say), its render and start-up are measured in
# the same run.
# Every run must end with status 0 and write its output afresh: each run is given an empty
# folder of its own to write into (medcon refuses to write over a file it wrote before, and a run
# that refused is no figure). The commands take turns, one run each per round, so that a change
# in the machine's load falls on all of them. Prints the median wall time of each, its ratio to
# /bin/true and to our render, the targets' ratios, the CPU time of our runs (perf stat, when
# there is perf) and the peak resident set (GNU time, when there).
#   bench/whole_process.sh [path/to/yomitas [runs [path/to/base/yomitas]]]
#   (default: the default preset's build, 21 runs, no base)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
yomitas="$(realpath "${1:-$root/build/default/src/host/yomitas}")"
runs="${2:-21}"
base="${3:+$(realpath "$3")}"
floor="$(dirname "$yomitas")/../../bench/png_floor"
image="$root/data/ECHODATA/CT01.IMG"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "SNAP start" >snap.keys
mkdir one
ln "$image" one/I000000.IMG

# Fails the bench unless the last run ($2: its status) ended with 0 and, when $3 is "writes",
# left something in its folder $RUN. Shell built-ins only: no process is started between runs.
checked() {
  if (($2 != 0)); then
    echo "whole_process: exit status $2: $1" >&2
    exit 1
  fi
  local made=("$RUN"/*)
  if [[ $3 == writes && ! -e ${made[0]} ]]; then
    echo "whole_process: wrote nothing: $1" >&2
    exit 1
  fi
}

# The wall time in microseconds of one run of the command $1 (a line of shell, which names its
# folder $RUN; its output discarded) in the fresh empty folder $RUN, checked; $2 says whether it
# writes a file there.
timed_us() {
  local start end status=0
  start=$EPOCHREALTIME
  eval "$1" >/dev/null 2>&1 || status=$?
  end=$EPOCHREALTIME
  checked "$1" "$status" "$2"
  echo "$((${end/./} - ${start/./}))"
}

names=()
commands=()
writes=()
# add NAME COMMAND [quiet]: quiet for a command that writes no file.
add() {
  names+=("$1")
  commands+=("$2")
  writes+=("${3:-writes}")
}

q() { printf '%q' "$1"; }
add "yomitas render, one image" "$(q "$yomitas") render --out \$RUN --jobs 1 one/I000000.IMG"
add "yomitas headless, one SNAP" "$(q "$yomitas") --headless --keys snap.keys --out \$RUN"
add "yomitas --help" "$(q "$yomitas") --help" quiet
add "/bin/true" /bin/true quiet
if [[ -n $base ]]; then
  add "base: render, one image" "$(q "$base") render --out \$RUN --jobs 1 one/I000000.IMG"
  add "base: headless, one SNAP" "$(q "$base") --headless --keys snap.keys --out \$RUN"
fi
if [[ -x $floor ]]; then
  add "png_floor (read, picture, write)" "$(q "$floor") $(q "$image") \$RUN/floor.png"
  add "png_floor --copy (read, write)" "$(q "$floor") --copy $(q "$image") \$RUN/copy.img"
fi
# ImageMagick: the grey image through a 256-entry colour table into a PNG. A real ImageMagick
# only: some machines have a stand-in `convert` that cannot do this.
if convert -version 2>/dev/null | grep -q ImageMagick; then
  convert -size 1x256 gradient:blue-red clut.png
  add "ImageMagick convert" "convert -size 256x256 -depth 8 gray:$(q "$image") clut.png -clut \$RUN/im.png"
fi
# medcon reads the raw image through an InterFile header and writes a PNG through its rainbow
# map, into the run's own folder: it refuses to write over its own output of an earlier run.
if command -v medcon >/dev/null; then
  cp "$image" image.img
  printf '%s\n' '!INTERFILE :=' '!imaging modality := nucmed' '!version of keys := 3.3' \
    '!name of data file := image.img' '!total number of images := 1' \
    '!number format := unsigned integer' '!number of bytes per pixel := 1' \
    '!matrix size [1] := 256' '!matrix size [2] := 256' '!END OF INTERFILE :=' >image.hdr
  add "medcon" "medcon -f image.hdr -c png -mr -o \$RUN/medcon"
fi

# Interleaved: each round runs every command once, so that the machine's load, which moves
# from second to second, falls on all of them alike. Round 0 warms up (every run then finds the
# files cached) and is not counted. The folders are all made beforehand, so that no other process
# runs between the timed ones.
rm -rf fresh && mkdir fresh
(cd fresh && mkdir $(seq 0 $(((runs + 1) * ${#names[@]} - 1))))
declare -A times
folder=0
for ((round = 0; round <= runs; round++)); do
  for i in "${!names[@]}"; do
    RUN=fresh/$folder
    folder=$((folder + 1))
    us=$(timed_us "${commands[$i]}" "${writes[$i]}") || exit 1
    ((round == 0)) || times[$i]+="$us "
  done
done
declare -A wall
for i in "${!names[@]}"; do
  wall[$i]="$(tr ' ' '\n' <<<"${times[$i]}" | awk 'NF' | sort -n |
    awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}')"
done
ours_ms="${wall[0]}"
true_ms="${wall[3]}"
printf '%-34s %10s %10s %10s\n' "whole process (median of $runs)" "wall ms" "x true" "x render"
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v w="${wall[$i]}" -v t="$true_ms" -v o="$ours_ms" \
    'BEGIN {printf "%-34s %10.2f %10.2f %10.2f\n", n, w, w / t, w / o}'
done

# The targets as ratios of this run's figures.
of() {
  local i
  for i in "${!names[@]}"; do
    if [[ ${names[$i]} == "$1" ]]; then echo "${wall[$i]}"; fi
  done
}
target() {
  awk -v n="$1" -v a="$2" -v b="$3" -v t="$4" 'BEGIN {printf "  %-52s %8.2f   (target %s)\n", n, a / b, t}'
}
echo
echo "Targets (ratios in this run)"
target "one image as a process / /bin/true" "$ours_ms" "$true_ms" "<= 2"
floor_ms="$(of "png_floor (read, picture, write)")"
[[ -n $floor_ms ]] && target "one image as a process / png_floor" "$ours_ms" "$floor_ms" "<= 1.5"
target "headless start-up with one SNAP / /bin/true" "$(of "yomitas headless, one SNAP")" \
  "$true_ms" "<= 2.5"
medcon_ms="$(of medcon)"
[[ -n $medcon_ms ]] && target "medcon, one image / ours" "$medcon_ms" "$ours_ms" "(a peer)"
if [[ -n $base ]]; then
  target "one image as a process, new / base" "$ours_ms" "$(of "base: render, one image")" "-"
fi

if command -v perf >/dev/null && perf stat -x, -e task-clock true >/dev/null 2>&1; then
  echo
  for what in render snap; do
    rm -rf run && mkdir run
    if [[ $what == render ]]; then
      line=("$yomitas" render --out run --jobs 1 one/I000000.IMG)
    else
      line=("$yomitas" --headless --keys snap.keys --out run)
    fi
    cpu="$(perf stat -x, -e task-clock -r "$runs" "${line[@]}" 2>&1 >/dev/null |
      awk -F, '/task-clock/ {print $1}')"
    printf 'CPU of one %s run: %.2f ms (task-clock, mean of %s)\n' "$what" "$cpu" "$runs"
  done
fi
if [ -x /usr/bin/time ]; then
  rm -rf run && mkdir run
  rss="$(/usr/bin/time -f %M "$yomitas" --headless --keys snap.keys --out run 2>&1 >/dev/null)"
  echo "Peak RSS of the headless run with one SNAP: ${rss} KB"
fi
