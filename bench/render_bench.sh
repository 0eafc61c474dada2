#!/usr/bin/env bash
# yomitas render beside the peers' own batches, in one run: medcon and ImageMagick's mogrify each
# given the images split over one process per core; `cp -r` of the same files; /bin/true as the
# floor of any process; and png_floor's floors: one image as a whole process (start, read the
# image, compose a 640 x 400 palette picture and deflate it with ISA-L as the screen dumps are,
# write it), the same reading and writing with no picture, ISA-L's deflate of one 256 x 256
# picture, and the kernel's create-and-write of one file. With a second build (an older commit's,
# say: its build directory or its yomitas) every figure of ours is measured for it too, in the
# same rounds, and the targets are given as ratios between the two.
#   bench/render_bench.sh [BUILD_DIR [BASE_BUILD_DIR_OR_YOMITAS]]    (ROUNDS=3 by default)
# Every figure is the median of ROUNDS interleaved rounds; CPU is user + system of the whole
# process tree. A run that fails, or writes fewer files than it was given, stops the bench: it is
# no figure. Figures:
# - flatness: the CPU of `render --picture --jobs 1` of 150 images less that of 50, over 100,
#   from folders of 1,100, 10,000 and 100,000 entries (the images spread over the folder, given
#   by path), with the CPU of one image of that folder (the listing paid once) and the peak memory
#   of 150 images with 15 jobs; and the same difference in instructions, with valgrind;
# - 1,000 images: wall and CPU per image, ours (render --picture, --jobs = cores), the peers and
#   cp -r;
# - one image as a whole process, and a headless start-up with one SNAP, against /bin/true and
#   against the floors of each: png_floor, and `yomitas --version` (starting the executable);
# - what a fork per image (the common prefix kept in a server process) would cost, beside the CPU
#   of a whole image in a one-job batch;
# - --jobs 1, 2, 4, 8, 15 over the 1,000 images.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$repo/build/default}")
rounds=${ROUNDS:-3}
sample=$repo/data/ECHODATA/CT01.IMG
cores=$(nproc)
builds=(new)
declare -A bin=([new]=$build/src/host/yomitas)
[[ -x ${bin[new]} ]] || { echo "no ${bin[new]}: build the default preset first" >&2; exit 1; }
if [[ -n ${2:-} ]]; then
  builds+=(base)
  if [[ -f $2 ]]; then bin[base]=$(realpath "$2"); else bin[base]=$(realpath "$2")/src/host/yomitas; fi
  [[ -x ${bin[base]} ]] || { echo "no ${bin[base]}" >&2; exit 1; }
fi
floor=$build/bench/png_floor
fork_cost=$build/bench/fork_cost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A folder of `count` entries named I000000.IMG and on: the images `spread` picks are hard links
# to the sample, the others empty files (an inode holds at most 65,000 links).
folder() {
  local dir=$1 count=$2
  mkdir -p "$dir"
  perl -e 'my ($dir, $count, $sample) = @ARGV;
    my %image = map { (int($_ * $count / 150) => 1) } 0 .. 149;
    for my $k (0 .. $count - 1) {
      my $name = sprintf("%s/I%06d.IMG", $dir, $k);
      if ($image{$k} || $count <= 1000) { link($sample, $name) or die "$name: $!" }
      else { open(my $f, ">", $name) or die "$name: $!"; close($f) }
    }' "$dir" "$count" "$sample"
}
# `n` paths spread evenly over a folder of `count` entries.
spread() {
  local dir=$1 count=$2 n=$3
  for ((k = 0; k < n; ++k)); do printf '%s/I%06d.IMG\n' "$dir" $((k * count / n)); done
}

# Stops the bench: a run that failed is no figure.
fail() {
  echo "render_bench: $*" >&2
  exit 1
}
# The number of files under a folder.
files_in() { find "$1" -type f 2>/dev/null | wc -l; }
# Empties the output directory $2, runs "$@" once and appends "wall_ns cpu_ns" to the samples
# of key $1 (bash's own timing of the command and its children). The run must end with status 0
# and leave at least $EXPECT files under $2 (0 by default: nothing asked).
declare -A samples
measure() {
  local key=$1 out=$2; shift 2
  rm -rf "$out"
  local TIMEFORMAT='%R %U %S' timing status
  timing=$( { time "$@" >/dev/null 2>&1; } 2>&1) && status=0 || status=$?
  ((status == 0)) || fail "$key: exit status $status: $*"
  local made
  made=$(files_in "$out")
  ((made >= ${EXPECT:-0})) || fail "$key: wrote $made files, not ${EXPECT:-0}: $*"
  samples[$key]+="$(awk '{printf "%.0f %.0f", $1 * 1e9, ($2 + $3) * 1e9}' <<<"$timing");"
}
# The peak resident set (KB) of one run of the program "$@" (GNU time), as field 3.
measure_peak() {
  local key=$1 out=$2; shift 2
  rm -rf "$out"
  local peak
  peak=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1) || fail "$key: failed: $*"
  samples[$key]+="0 0 $peak;"
}
# Wall time in ns by the shell's own clock (finer than GNU time's 10 ms) for short processes:
# the median of 21 runs, appended as one sample. Each run must end with status 0 and, when
# $MADE names a file, make it afresh (it is removed before each run, outside the timing).
measure_short() {
  local key=$1; shift
  local times=() start end status
  for ((r = 0; r < 21; ++r)); do
    [[ -n ${MADE:-} ]] && rm -rf "$MADE"
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 && status=0 || status=$?
    end=$EPOCHREALTIME
    ((status == 0)) || fail "$key: exit status $status: $*"
    [[ -z ${MADE:-} || -s $MADE && ! -d $MADE || $(files_in "$MADE") -gt 0 ]] ||
      fail "$key: did not write $MADE: $*"
    times+=($(((${end/./} - ${start/./}) * 1000)))
  done
  samples[$key]+="$(printf '%s\n' "${times[@]}" | sort -n | sed -n 11p) 0 0;"
}
# A floor png_floor prints (CPU ns of one unit), appended as a sample of key $1.
measure_floor() {
  local key=$1 ns; shift
  ns=$("$floor" "$@") || fail "$key: failed: png_floor $*"
  samples[$key]+="$ns 0 0;"
}
# The median of field f (1 wall, 2 cpu, 3 peak) of a key's samples.
median() {
  tr ';' '\n' <<<"${samples[$1]}" | awk -v f="$2" 'NF {print $f}' | sort -n |
    awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}
ms() { awk -v ns="$1" -v d="${2:-1}" 'BEGIN { printf "%.3f", ns / d / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "setting up (folders of 1,100, 10,000 and 100,000 entries, 1,000 images for the peers)..." >&2
sizes=(1100 10000 100000)
for size in "${sizes[@]}"; do
  folder "$work/f$size" "$size"
  mapfile -t "p150_$size" < <(spread "$work/f$size" "$size" 150)
  mapfile -t "p50_$size" < <(spread "$work/f$size" "$size" 50)
done
folder "$work/one" 1
folder "$work/k" 1000
mkdir -p "$work/peer"
for ((k = 0; k < 1000; ++k)); do
  ln "$sample" "$work/peer/i$k.img"
  printf '%s\n' '!INTERFILE :=' '!imaging modality := nucmed' '!version of keys := 3.3' \
    "!name of data file := i$k.img" '!total number of images := 1' \
    '!number format := unsigned integer' '!number of bytes per pixel := 1' \
    '!matrix size [1] := 256' '!matrix size [2] := 256' '!END OF INTERFILE :=' \
    >"$work/peer/i$k.hdr"
done
echo 'SNAP start' >"$work/snap.keys"
per_core=$(((1000 + cores - 1) / cores))
peers=()
command -v medcon >/dev/null && peers+=(medcon)
command -v mogrify >/dev/null && peers+=(mogrify)

# medcon and mogrify over the 1,000 images, one process per core, each given its share.
run_peer() {
  local out=$work/out-$1
  mkdir -p "$out"
  case $1 in
    medcon) (cd "$out" && printf '%s\n' "$work"/peer/*.hdr |
      xargs -P "$cores" -n "$per_core" medcon -c png -mr -f) ;;
    mogrify) printf 'gray:%s\n' "$work"/peer/*.img |
      xargs -P "$cores" -n "$per_core" mogrify -path "$out" -format png -size 256x256 -depth 8 ;;
  esac
}

for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds" >&2
  for b in "${builds[@]}"; do
    for size in "${sizes[@]}"; do
      declare -n many=p150_$size few=p50_$size
      out=$work/out-$b
      EXPECT=150 measure "$b flat150 $size" "$out" "${bin[$b]}" render --out "$out" --picture \
        --jobs 1 "${many[@]}"
      EXPECT=50 measure "$b flat50 $size" "$out" "${bin[$b]}" render --out "$out" --picture \
        --jobs 1 "${few[@]}"
      EXPECT=1 measure "$b once $size" "$out" "${bin[$b]}" render --out "$out" --picture \
        --jobs 1 "${few[0]}"
      measure_peak "$b peak $size" "$out" "${bin[$b]}" render --out "$out" --picture \
        --jobs 15 "${many[@]}"
      (($(files_in "$out") == 150)) || fail "$b peak $size: wrote $(files_in "$out") files"
    done
    EXPECT=1000 measure "$b 1000" "$out" "${bin[$b]}" render --out "$out" --picture \
      --jobs "$cores" "$work/k"
    for jobs in 1 2 4 8 15; do
      EXPECT=1000 measure "$b jobs $jobs" "$out" "${bin[$b]}" render --out "$out" \
        --jobs "$jobs" "$work/k"
    done
    MADE=$out/I000000.png measure_short "$b one" "${bin[$b]}" render --out "$out" --jobs 1 \
      "$work/one/I000000.IMG"
    MADE=$work/snap-$b measure_short "$b snap" "${bin[$b]}" --headless --keys "$work/snap.keys" \
      --out "$work/snap-$b"
    measure_short "$b version" "${bin[$b]}" --version
  done
  for peer in "${peers[@]}"; do
    EXPECT=1000 measure "$peer 1000" "$work/out-$peer" run_peer "$peer"
  done
  EXPECT=1000 measure "cp 1000" "$work/out-cp" cp -r "$work/k" "$work/out-cp"
  measure_short true /bin/true
  if [[ -x $floor ]]; then
    MADE=$work/floor.png measure_short floor "$floor" "$sample" "$work/floor.png"
    MADE=$work/copy.img measure_short copy "$floor" --copy "$sample" "$work/copy.img"
    measure_floor deflate --deflate "$sample" 200
    rm -rf "$work/files" && mkdir "$work/files"
    measure_floor create --files "$sample" "$work/files" 1000
  fi
  # A fork of a process of a one-job batch's size (its peak is about 8 MB), the child writing 100
  # pages: the least a fork server would pay per image.
  [[ -x $fork_cost ]] && samples[fork]+="$(awk -v us="$("$fork_cost" 8 100)" \
    'BEGIN {printf "%.0f", us * 1000}') 0 0;"
done

# The same differences in instructions (valgrind's count, the same in every run: a figure the
# machine's load cannot move), for this build only; the six runs go at once.
declare -A instructions
if command -v valgrind >/dev/null; then
  echo "counting instructions (valgrind)..." >&2
  for size in "${sizes[@]}"; do
    for n in 150 50; do
      declare -n paths=p${n}_$size
      valgrind --tool=callgrind --callgrind-out-file=/dev/null "${bin[new]}" render \
        --out "$work/ir-$size-$n" --picture --jobs 1 "${paths[@]}" >"$work/ir-$size-$n.log" 2>&1 &
    done
  done
  # The plan of the 1,000-image folder alone: runBatch with workers that do nothing.
  plan_cost=$build/bench/plan_cost
  if [[ -x $plan_cost ]]; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null '--toggle-collect=yomitas::host::runBatch*' \
      "$plan_cost" "$work/k" >"$work/ir-plan.log" 2>&1 &
  fi
  wait
  if [[ -x $plan_cost ]]; then
    instructions[plan]=$(awk '/Collected :/ {gsub(",", "", $NF); print $NF}' "$work/ir-plan.log")
  fi
  for size in "${sizes[@]}"; do
    for n in 150 50; do
      instructions[$size $n]=$(awk '/I +refs:/ {gsub(",", "", $NF); print $NF}' \
        "$work/ir-$size-$n.log")
    done
  done
fi

true_ns=$(median true 1)
echo
echo "yomitas render against the peers' own batches: medians of $rounds interleaved rounds, $cores cores"
echo "(\"new\" is $build${2:+, \"base\" is $2})"
echo
echo "Flatness: CPU of render --picture --jobs 1, (150 images - 50 images) / 100, per image"
printf '  %-5s %14s %16s %16s %22s\n' build entries 'ms per image' "x ${sizes[0]} entries" \
  'one image CPU ms' 
for b in "${builds[@]}"; do
  first=""
  for size in "${sizes[@]}"; do
    d=$(($(median "$b flat150 $size" 2) - $(median "$b flat50 $size" 2)))
    [[ -z $first ]] && first=$d
    printf '  %-5s %14s %16s %16s %22s   peak with 15 jobs %s MB\n' "$b" "$size" "$(ms "$d" 100)" \
      "$(ratio "$d" "$first")" "$(ms "$(median "$b once $size" 2)")" \
      "$(awk -v k="$(median "$b peak $size" 3)" 'BEGIN {printf "%.0f", k / 1024}')"
  done
done

if [[ -n ${instructions[${sizes[0]} 150]:-} ]]; then
  echo
  echo "Flatness in instructions: new, (150 images - 50 images) / 100, per image"
  first=""
  for size in "${sizes[@]}"; do
    d=$((${instructions[$size 150]} - ${instructions[$size 50]}))
    [[ -z $first ]] && first=$d
    printf '  %-5s %14s %16s M %14s x %s entries\n' new "$size" \
      "$(awk -v d="$d" 'BEGIN {printf "%.3f", d / 100 / 1e6}')" "$(ratio "$d" "$first")" \
      "${sizes[0]}"
  done
fi
if [[ -n ${instructions[plan]:-} ]]; then
  echo
  printf 'Planning a folder of 1,000 images (plan_cost, the whole of runBatch): %s M instructions\n' \
    "$(awk -v d="${instructions[plan]}" 'BEGIN {printf "%.2f", d / 1e6}')"
fi

echo
echo "1,000 images (ours: render --picture --jobs $cores), each peer split over $cores processes of $per_core files"
printf '  %-26s %14s %14s %18s %16s\n' '' 'wall ms/image' 'CPU ms/image' 'peer wall / ours' \
  'peer CPU / ours'
ours_wall=$(median "new 1000" 1) ours_cpu=$(median "new 1000" 2)
for key in "${builds[@]/%/ 1000}" "${peers[@]/%/ 1000}" "cp 1000"; do
  w=$(median "$key" 1) c=$(median "$key" 2)
  printf '  %-26s %14s %14s %18s %16s\n' "${key% 1000}" "$(ms "$w" 1000)" "$(ms "$c" 1000)" \
    "$(ratio "$w" "$ours_wall")" "$(ratio "$c" "$ours_cpu")"
done

echo
echo "Whole processes (wall, median of 21 runs per round)"
printf '  %-40s %10s %10s\n' '' 'ms' 'x true'
rows=()
for b in "${builds[@]}"; do rows+=("$b one" "$b snap" "$b version"); done
[[ -x $floor ]] && rows+=(floor copy)
rows+=(true)
for key in "${rows[@]}"; do
  case $key in
    *one) name="${key% one}: render of 1 image, --jobs 1" ;;
    *snap) name="${key% snap}: headless start-up with one SNAP" ;;
    *version) name="${key% version}: yomitas --version (its start alone)" ;;
    floor) name="floor: png_floor (read, compose, deflate, write)" ;;
    copy) name="floor: png_floor --copy (read, write)" ;;
    true) name="/bin/true" ;;
  esac
  w=$(median "$key" 1)
  printf '  %-40s %10s %10s\n' "$name" "$(ms "$w")" "$(ratio "$w" "$true_ns")"
done

if [[ -n ${samples[fork]:-} ]]; then
  echo
  echo "The common prefix once, by a fork per image: what the fork alone costs"
  fork_ns=$(median fork 1) image_ns=$(($(median "new jobs 1" 2) / 1000))
  printf '  %-52s %10s ms\n' "fork + exit + wait, 8 MB process, 100 pages written" \
    "$(ms "$fork_ns")"
  printf '  %-52s %10s ms   (the fork: %sx a whole image)\n' \
    "new: CPU per image, 1,000 images, --jobs 1" "$(ms "$image_ns")" \
    "$(ratio "$fork_ns" "$image_ns")"
fi

echo
echo "--jobs scaling, 1,000 images (wall)"
for b in "${builds[@]}"; do
  base=$(median "$b jobs 1" 1)
  for jobs in 1 2 4 8 15; do
    w=$(median "$b jobs $jobs" 1)
    printf '  %-5s --jobs %-3s %10s ms the call %8s ms/image  speed-up %sx\n' "$b" "$jobs" \
      "$(ms "$w")" "$(ms "$w" 1000)" "$(ratio "$base" "$w")"
  done
done

# The targets, each as a ratio measured in this run: CPU and wall per image of the 1,000 images
# against cp -r, medcon and the base build; one image and a headless start-up against /bin/true
# and the floor; flatness from 1,100 to 100,000 entries.
echo
echo "Targets (ratios in this run)"
target() { printf '  %-64s %8s   (target %s)\n' "$1" "$2" "$3"; }
cp_wall=$(median "cp 1000" 1) cp_cpu=$(median "cp 1000" 2)
target "CPU per image, 1,000 images, new / cp -r" "$(ratio "$ours_cpu" "$cp_cpu")" "<= 4"
target "wall per image, 1,000 images, new / cp -r" "$(ratio "$ours_wall" "$cp_wall")" "<= 1.2"
if [[ -n ${samples[medcon 1000]:-} ]]; then
  target "wall per image, 1,000 images, medcon / new" \
    "$(ratio "$(median "medcon 1000" 1)" "$ours_wall")" ">= 8"
fi
if [[ -n ${bin[base]:-} ]]; then
  target "CPU per image, 1,000 images, new / base" \
    "$(ratio "$ours_cpu" "$(median "base 1000" 2)")" "<= 0.5"
fi
one_ns=$(median "new one" 1)
target "one image as a process, new / /bin/true" "$(ratio "$one_ns" "$true_ns")" "<= 2"
if [[ -x $floor ]]; then
  target "one image as a process, new / png_floor" "$(ratio "$one_ns" "$(median floor 1)")" "<= 1.5"
fi
target "headless start-up with one SNAP, new / /bin/true" \
  "$(ratio "$(median "new snap" 1)" "$true_ns")" "<= 2.5"
d_first=$(($(median "new flat150 ${sizes[0]}" 2) - $(median "new flat50 ${sizes[0]}" 2)))
d_last=$(($(median "new flat150 ${sizes[-1]}" 2) - $(median "new flat50 ${sizes[-1]}" 2)))
target "CPU of each further image, ${sizes[-1]} / ${sizes[0]} entries" "$(ratio "$d_last" "$d_first")" \
  "<= 1.2"
if [[ -x $floor ]]; then
  echo
  echo "Floors (this run)"
  printf '  %-64s %8s ms\n' "ISA-L deflate of one 256 x 256 picture (CPU)" "$(ms "$(median deflate 1)")"
  printf '  %-64s %8s ms\n' "the kernel's create-and-write of one file (CPU)" "$(ms "$(median create 1)")"
  printf '  %-64s %8s ms\n' "new: CPU per image, 1,000 images" "$(ms "$ours_cpu" 1000)"
  printf '  %-64s %8s ms\n' "cp -r: CPU per file, 1,000 files" "$(ms "$cp_cpu" 1000)"
fi
