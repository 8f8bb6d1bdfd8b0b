#!/usr/bin/env bash
# Takes the README's screenshots of the windowed demos under a virtual X
# server, each with the image the engine just made opened beside the window:
# docs/vyxdemo.png (Vyxdemo after "Execute Script On Image") and
# docs/sheafer.png (Sheafer after a batch of two photos).
# Usage: scripts/screenshots.sh [BUILD_DIR]   (Vyxdemo and Sheafer built there)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
# A fixed folder: its paths show in the screenshots.
work=/tmp/vyx-screenshots
rm -rf "$work"
mkdir -p "$work"
display_number=:57
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display_number" -screen 0 1060x450x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display_number
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Starts a program in the background; its pid goes on the list to stop.
start() {
  "$@" >/dev/null 2>&1 &
  pids+=($!)
}

# The window titled $1, once it is mapped.
window_named() {
  xdotool search --sync --onlyvisible --name "$1" | head -1
}

# Shows an image file at x, y in a window of its own.
show_image() {
  start display -title "$2" -geometry "+$3+$4" "$1"
  window_named "$2" >/dev/null
}

shoot() {
  sleep 1
  import -window root -crop "$2" +repage "$1"
}

# Vyxdemo: the fourth button runs molecular2.vys over the photo.
cp "$build"/demos/gui/{molecular2.vys,flower.jpg,inside_the_robot.vys,ground3.vys} "$work/"
cd "$work"
start "$build/demos/gui/Vyxdemo"
demo=$(window_named Examples)
xdotool windowmove "$demo" 0 24
xdotool mousemove --window "$demo" 145 176 click 1
while [ ! -f output_image_file.bmp ]; do sleep 0.2; done
info=$(window_named VYX)
xdotool windowmove "$info" 10 270
show_image output_image_file.bmp "output_image_file.bmp" 440 0
shoot "$root/docs/vyxdemo.png" 1060x450+0+0
kill "${pids[@]:2}" 2>/dev/null || true
pids=("${pids[@]:0:2}")

# Sheafer: two photos, molecular2.vys, results into out/.
mkdir -p photos out
cp "$root/demos/data/flower.jpg" photos/
cp "$root/tests/data/chelsea.jpg" photos/
start "$build/demos/batch/Sheafer"
batch=$(window_named "Batch Process Example")
xdotool windowmove "$batch" 0 24
# Add Files: in the file dialog, go to the photos' folder, then pick both.
xdotool mousemove --window "$batch" 390 40 click 1
sleep 1
xdotool type --delay 20 "$work/photos/"
xdotool key Return
sleep 1
xdotool type --delay 20 '"chelsea.jpg" "flower.jpg"'
xdotool key Return
sleep 1
# The script and output fields, typed; then Start.
xdotool mousemove --window "$batch" 160 230 click 1 type --delay 20 "$work/molecular2.vys"
xdotool mousemove --window "$batch" 160 278 click 1 type --delay 20 "$work/out/"
xdotool mousemove --window "$batch" 295 306 click 1
while [ ! -f out/output-flower.jpg ] || [ ! -f out/output-chelsea.jpg ]; do sleep 0.2; done
info=$(window_named Info)
xdotool windowmove "$info" 60 170
show_image out/output-flower.jpg "output-flower.jpg" 455 0
shoot "$root/docs/sheafer.png" 1060x450+0+0
