#!/usr/bin/env bash
# yomitas render beside the peers that turn one such image into a PNG as a whole process each:
# ImageMagick's convert (through a 256-entry colour table, as the viewer's window does) and
# medcon (through an InterFile header and its rainbow map), and /bin/true as the floor of any
# whole process. Prints per-image wall times, the ratios, and how
# render scales with --jobs. Usage: bench/render_bench.sh [BUILD_DIR] (default build/default).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
yomitas=$build/src/host/yomitas
sample=$repo/data/ECHODATA/CT01.IMG
[[ -x $yomitas ]] || { echo "no $yomitas: build the default preset first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# Copies of the sample, under 8.3 names.
copies() {
  local dir=$1 count=$2
  mkdir -p "$dir"
  for ((k = 0; k < count; ++k)); do cp "$sample" "$dir/$(printf 'IMG%05d.IMG' "$k")"; done
}

# The median of the wall times (ns) of running "$@" `runs` times.
median_ns() {
  local runs=$1; shift
  local times=()
  for ((r = 0; r < runs; ++r)); do
    local start; start=$(now_ns)
    "$@" >/dev/null 2>&1
    times+=($(($(now_ns) - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

ms() { awk -v ns="$1" -v d="${2:-1}" 'BEGIN { printf "%.3f", ns / d / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

copies "$work/100" 100
render_ns=$(median_ns 5 "$yomitas" render --out "$work/out" "$work/100")
render_per=$((render_ns / 100))
printf 'yomitas render, 100 images in one call: %s ms per image (%s ms the call, --jobs %s)\n' \
  "$(ms "$render_per")" "$(ms "$render_ns")" "$(nproc)"
one_ns=$(median_ns 11 "$yomitas" render --jobs 1 --out "$work/out1" "$work/100/IMG00000.IMG")
printf 'yomitas render, 1 image, whole process:   %s ms\n' "$(ms "$one_ns")"

true_ns=$(median_ns 21 /bin/true)
printf '/bin/true, whole process:                 %s ms\n' "$(ms "$true_ns")"
printf '  ratio 1 image / true: %sx\n' "$(ratio "$one_ns" "$true_ns")"

fastest_name=/bin/true fastest_ns=$true_ns
imagemagick=""
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert-im7.q16 /usr/bin/magick; do
  [[ -x $candidate ]] && { imagemagick=$candidate; break; }
done
if [[ -n $imagemagick ]]; then
  # A 256 x 1 grey ramp as the colour table, the image as 256 x 256 raw grey bytes.
  "$imagemagick" -size 1x256 gradient:black-white -rotate 90 "$work/clut.png"
  im_ns=$(median_ns 11 "$imagemagick" -size 256x256 -depth 8 "gray:$sample" "$work/clut.png" \
    -clut "$work/im.png")
  printf 'ImageMagick (%s), 1 image, whole process: %s ms\n' "$(basename "$imagemagick")" \
    "$(ms "$im_ns")"
  fastest_name=$imagemagick fastest_ns=$im_ns
else
  echo 'ImageMagick: not installed, skipped'
fi
# medcon reads the raw image through an InterFile header and writes a PNG through its rainbow map.
if command -v medcon >/dev/null; then
  cp "$sample" "$work/image.img"
  printf '%s\n' '!INTERFILE :=' '!imaging modality := nucmed' '!version of keys := 3.3' \
    '!name of data file := image.img' '!total number of images := 1' \
    '!number format := unsigned integer' '!number of bytes per pixel := 1' \
    '!matrix size [1] := 256' '!matrix size [2] := 256' '!END OF INTERFILE :=' >"$work/image.hdr"
  medcon_ns=$(median_ns 11 medcon -f "$work/image.hdr" -c png -mr -o "$work/medcon")
  printf 'medcon, 1 image, whole process: %s ms\n' "$(ms "$medcon_ns")"
  if ((medcon_ns < fastest_ns || fastest_ns == true_ns)); then
    fastest_name=medcon fastest_ns=$medcon_ns
  fi
else
  echo 'medcon: not installed, skipped'
fi
printf 'fastest peer per image: %s, %s ms; render per image is %sx faster\n' "$fastest_name" \
  "$(ms "$fastest_ns")" "$(ratio "$fastest_ns" "$render_per")"
printf 'render per image / true: %sx\n' "$(ratio "$render_per" "$true_ns")"

copies "$work/200" 200
echo 'scaling, 200 images in one call:'
base=0
for jobs in 1 2 4 8; do
  t=$(median_ns 3 "$yomitas" render --jobs "$jobs" --out "$work/out$jobs" "$work/200")
  ((base == 0)) && base=$t
  printf '  --jobs %s: %s ms the call, %s ms per image, speed-up %sx\n' "$jobs" "$(ms "$t")" \
    "$(ms "$t" 200)" "$(ratio "$base" "$t")"
done
