#!/usr/bin/env bash
# yomitas export beside its peers, side by side in one run: 1,000 images to each format in one
# call, against `cp -r` of the same files, the floor of writing 1,000 files of 64 KB, and DICOM
# against medcon converting the same raw images (each with the InterFile header it needs; the
# files split over one medcon process per core); then one image as a whole process for CSV, PNG
# and DICOM against /bin/true, and DICOM with DCMTK's whole data dictionary instead of the
# helper's own. Medians of wall times; the batches of 1,000 run in rounds, each round running the
# copy and every format once, so that a slow spell of a shared machine falls on all of them.
# Usage: bench/export_bench.sh [BUILD_DIR] [runs] (default build/default, 7)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
runs=${2:-7}
yomitas=$build/src/host/yomitas
sample=$repo/data/ECHODATA/CT01.IMG
[[ -x $yomitas ]] || { echo "no $yomitas: build the default preset first" >&2; exit 1; }
command -v medcon >/dev/null || { echo "medcon is not installed (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

now_ns() { date +%s%N; }
# The median wall time (ns) of `runs` runs of "$@", after one warm-up run; before each run
# (untimed) the command named by $before, if any, clears what the last run wrote.
median_ns() {
  local times=() r start
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  for ((r = 0; r < runs; ++r)); do
    [[ -n ${before:-} ]] && eval "$before"
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    times+=($(($(now_ns) - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
ms() { awk -v ns="$1" -v d="${2:-1}" 'BEGIN { printf "%.3f", ns / d / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# 1,000 copies under 8.3 names, and for medcon the same bytes as .img with their headers.
mkdir -p "$work/in" "$work/raw"
for ((k = 0; k < 1000; ++k)); do
  name=$(printf 'IMG%05d' "$k")
  cp "$sample" "$work/in/$name.IMG"
  cp "$sample" "$work/raw/$name.img"
  printf '%s\n' '!INTERFILE :=' '!imaging modality := nucmed' '!version of keys := 3.3' \
    "!name of data file := $name.img" '!total number of images := 1' \
    '!number format := unsigned integer' '!number of bytes per pixel := 1' \
    '!matrix size [1] := 256' '!matrix size [2] := 256' '!END OF INTERFILE :=' \
    >"$work/raw/$name.hdr"
done
# medcon: one process per core, each converting its share of the headers in one call, writing
# mNNN-NAME.dcm into the folder it runs in.
medcon_batch() {
  (cd "$work/medcon" && ls "$work"/raw/*.hdr | xargs -P "$cores" -n $(((1000 + cores - 1) / cores)) \
    medcon -q -c dicom -f)
}
mkdir -p "$work/medcon"

# The median wall time (ns) of each of the commands named, over `runs` rounds after one warm-up
# round; each round runs every command once, clearing its output folder first (untimed). Sets
# round_ns[NAME]. A command is "NAME|OUT|COMMAND...": OUT is cleared before each run.
declare -A round_ns
median_rounds() {
  local -A times=()
  local entry name out command r start files
  for ((r = -1; r < runs; ++r)); do
    for entry in "$@"; do
      IFS='|' read -r name out command <<<"$entry"
      rm -rf "$out"
      [[ $name == medcon ]] && mkdir -p "$out"
      start=$(now_ns)
      # A run that fails, or leaves fewer files than it was given, is no figure.
      eval "$command" >/dev/null 2>&1 || { echo "$name failed: $command" >&2; exit 1; }
      ((r >= 0)) && times[$name]+="$(($(now_ns) - start)) "
      files=$(find "$out" -type f -name '*.*' ! -name '*.hdr' | wc -l)
      ((files >= 1000)) || { echo "$name wrote $files files, not 1000" >&2; exit 1; }
    done
  done
  for entry in "$@"; do
    name=${entry%%|*}
    round_ns[$name]=$(printf '%s\n' ${times[$name]} | sort -n | sed -n "$(((runs + 1) / 2))p")
  done
}

formats=(dicom nifti tiff png csv)
runs_of=("copy|$work/copy|cp -r $work/in $work/copy" "medcon|$work/medcon|medcon_batch")
for format in "${formats[@]}"; do
  runs_of+=("$format|$work/$format|$yomitas export --format $format --out $work/$format $work/in")
done
load_before=$(cut -d' ' -f1 /proc/loadavg)
median_rounds "${runs_of[@]}"
load_after=$(cut -d' ' -f1 /proc/loadavg)
copy_ns=${round_ns[copy]}
medcon_ns=${round_ns[medcon]}
# DICOM again over the outputs of its last run, which stay.
before=""
again_ns=$(median_ns "$yomitas" export --format dicom --out "$work/dicom" "$work/in")

# The batches use every processor and the copy one, so other work on the machine slows them
# more than it: the load average says how much there was.
echo "1,000 images of 64 KB (medians of $runs rounds, $cores processors, load average" \
  "$load_before before and $load_after after):"
printf '  cp -r                          %9s ms  %s ms an image\n' "$(ms "$copy_ns")" \
  "$(ms "$copy_ns" 1000)"
for format in "${formats[@]}"; do
  one_ns=${round_ns[$format]}
  aim=1.3
  [[ $format == dicom ]] && aim=1.2
  printf '  yomitas export --format %-6s %9s ms  %s ms an image  %sx the copy (aim %s)\n' \
    "$format" "$(ms "$one_ns")" "$(ms "$one_ns" 1000)" "$(ratio "$one_ns" "$copy_ns")" "$aim"
done
printf '  dicom over its own outputs     %9s ms  %sx the copy\n' "$(ms "$again_ns")" \
  "$(ratio "$again_ns" "$copy_ns")"
printf '  medcon, %2s processes            %9s ms  %s ms an image; dicom %sx medcon\n' "$cores" \
  "$(ms "$medcon_ns")" "$(ms "$medcon_ns" 1000)" "$(ratio "${round_ns[dicom]}" "$medcon_ns")"

runs=$((runs * 3))
true_ns=$(median_ns /bin/true)
echo "One image, whole process (median of $runs):"
printf '  /bin/true                      %9s ms\n' "$(ms "$true_ns")"
for format in csv png dicom; do
  one_ns=$(median_ns "$yomitas" export --format "$format" --out "$work/one" "$sample")
  printf '  yomitas export --format %-6s %9s ms  %sx /bin/true\n' "$format" "$(ms "$one_ns")" \
    "$(ratio "$one_ns" "$true_ns")"
done
dictionary=$(ls /usr/share/libdcmtk*/dicom.dic | head -1)
whole_ns=$(median_ns env DCMDICTPATH="$dictionary" "$yomitas" export --format dicom --out "$work/one" \
  "$sample")
printf '  the same, DCMTK whole dictionary %7s ms  %sx /bin/true\n' "$(ms "$whole_ns")" \
  "$(ratio "$whole_ns" "$true_ns")"
