#!/usr/bin/env bash
# Makes the README's pictures again from the program as built, so that they show what it really
# shows: the screens (docs/screens/) from a headless run of the viewer, with the page the virtual
# printer made of one, the read error from the window under a private Xvfb, and the five colour
# scales (docs/scales/) cut from the colour bar of the start-up screen in each scale. Run it after a change to anything on screen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/setup.sh
scripts/configure.sh default
cmake --build --preset default -j 6 --target yomitas >&2
yomitas="$root/build/default/src/host/yomitas"

work="$(mktemp -d "${TMPDIR:-/tmp}/yomitas-pictures-XXXXXX")"
xvfb_pid=""
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Drive A: holds the samples under ECHODATA\ with one fixed date, so that the chooser's date
# column does not change with the day the repository was checked out; SHORT.IMG is 1,000 bytes,
# too short to be an image. Drive B: is there to make the drive list a list.
mkdir -p "$work/a/ECHODATA" "$work/b" "$work/out" "$work/shots"
cp data/ECHODATA/*.IMG "$work/a/ECHODATA/"
head -c 1000 data/ECHODATA/CT01.IMG >"$work/a/ECHODATA/SHORT.IMG"
touch -d '2024-05-20 12:00' "$work/a/ECHODATA/"*.IMG
cp data/ECHODATA/MR01.IMG "$work/b/"
drives=(--drive "A=$work/a" --drive "B=$work/b")

"$yomitas" --headless "${drives[@]}" --pages "$work/pages" --keys - --out "$work/out" <<'KEYS'
SNAP start                  # the start-up screen
RETURN          SNAP chooser  # item 1: the file chooser on A:\ECHODATA\
DOWN DOWN RETURN            # CT01.IMG is read and drawn
COPY                        # the screen printed: page-001
DOWN RETURN     SNAP menu     # item 2: the next colour scale (2, rainbow)
DOWN RETURN     SNAP window   # item 3: the window dialog
ESC
UP UP RETURN HOME RETURN SNAP drives  # the chooser again, its field cleared: the drive list
ESC
ESC             SNAP end      # ESC in the menu: the end question
KEYS

"$yomitas" --headless "${drives[@]}" --keys - --out "$work/out" <<'KEYS'
SNAP scale1
DOWN RETURN SNAP scale2
RETURN SNAP scale3
RETURN SNAP scale4
RETURN SNAP scale5
KEYS

# The read error stays on screen for 1.5 seconds, a timed wait through which the headless runner
# only moves its clock on, so this one screen is taken in the window, with Alt+S.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
(
  cd "$work/shots"
  SDL_AUDIODRIVER=dummy exec "$yomitas" "${drives[@]}" --scale 1 --no-sound \
    --pages "$work/pages"
) &
viewer_pid=$!
window="$(timeout 20 xdotool search --sync --name '^yomitas' | head -n 1)"
xdotool windowfocus --sync "$window"
# CT01.IMG first, then SHORT.IMG, four rows further down the chooser, which reopens on CT01.
xdotool key --delay 300 Return Down Down Return Return Down Down Down Down Return
sleep 0.4
xdotool key alt+s
for _ in $(seq 100); do
  [ -s "$work/shots/screenshot-001.png" ] && break
  sleep 0.1
done
sleep 1.5
xdotool key --delay 300 Escape Return # the end question, YES
wait "$viewer_pid"
viewer_pid=""

c++ -std=c++20 -O2 -Wall -Wextra -o "$work/colour_strip" scripts/colour_strip.cpp \
  $(pkg-config --cflags --libs libpng)
mkdir -p docs/screens docs/scales
for name in start menu chooser drives window end; do
  cp "$work/out/$name.png" "docs/screens/$name.png"
done
cp "$work/shots/screenshot-001.png" docs/screens/read-error.png
cp "$work/pages/page-001.png" docs/screens/printed-page.png
names=(grey rainbow hot green blue)
for number in 1 2 3 4 5; do
  "$work/colour_strip" "$work/out/scale$number.png" \
    "docs/scales/$number-${names[number - 1]}.png"
done
echo "docs/screens/ and docs/scales/ written; look at them before committing" >&2
