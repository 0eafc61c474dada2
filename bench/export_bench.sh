#!/usr/bin/env bash
# yomitas export beside its peers, side by side in one run: 1,000 images to DICOM in one call,
# against medcon converting the same raw images (each with the InterFile header it needs; the
# files split over one medcon process per core) and against `cp -r` of the same files, the floor
# of writing 1,000 files of 64 KB; then one image as a whole process for CSV, PNG and DICOM
# against /bin/true, and DICOM with DCMTK's whole data dictionary instead of the helper's own.
# Medians of wall times. Usage: bench/export_bench.sh [BUILD_DIR] [runs] (default build/default, 7)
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
  "$@" >/dev/null 2>&1 || true
  for ((r = 0; r < runs; ++r)); do
    [[ -n ${before:-} ]] && eval "$before"
    start=$(now_ns)
    "$@" >/dev/null 2>&1 || true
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

before="rm -rf $work/copy"
copy_ns=$(median_ns cp -r "$work/in" "$work/copy")
before="rm -rf $work/dcm"
dicom_ns=$(median_ns "$yomitas" export --format dicom --out "$work/dcm" "$work/in")
before="rm -rf $work/medcon; mkdir -p $work/medcon"
medcon_ns=$(median_ns medcon_batch)
before=""
again_ns=$(median_ns "$yomitas" export --format dicom --out "$work/dcm" "$work/in")

echo "1,000 images of 64 KB (median of $runs, $cores processors):"
printf '  cp -r                          %9s ms  %s ms an image\n' "$(ms "$copy_ns")" \
  "$(ms "$copy_ns" 1000)"
printf '  yomitas export --format dicom  %9s ms  %s ms an image  %sx the copy, %sx medcon\n' \
  "$(ms "$dicom_ns")" "$(ms "$dicom_ns" 1000)" "$(ratio "$dicom_ns" "$copy_ns")" \
  "$(ratio "$dicom_ns" "$medcon_ns")"
printf '  the same over its own outputs  %9s ms  %sx the copy\n' "$(ms "$again_ns")" \
  "$(ratio "$again_ns" "$copy_ns")"
printf '  medcon, %2s processes            %9s ms  %s ms an image\n' "$cores" \
  "$(ms "$medcon_ns")" "$(ms "$medcon_ns" 1000)"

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
