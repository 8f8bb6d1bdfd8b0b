#!/usr/bin/env bash
# Renders the README's gallery into docs/gallery/: every demo script at its
# own size, two scripts over the demo photo and an animation, each made by
# the vyx tool and shrunk to a small lossy WebP for the page.
# Usage: scripts/gallery.sh [BUILD_DIR]   (needs the vyx tool built there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
vyx=$build/tools/vyx/vyx
[ -x "$vyx" ] || { echo "no $vyx: build it first (cmake --build $build --target vyx_tool)" >&2; exit 1; }
out=docs/gallery
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# A lossless PNG from the tool, then a WebP of the page's size.
small_webp() {
  convert "$1" -quality 80 "$2"
}

for script in demos/data/*.vys; do
  name=$(basename "$script" .vys)
  "$vyx" render "$script" -o "$work/$name.png" -q
  small_webp "$work/$name.png" "$out/$name.webp"
done

for script in bricks2 molecular2; do
  "$vyx" apply "demos/data/$script.vys" demos/data/flower.jpg -o "$work/$script-over-photo.png" -q
  small_webp "$work/$script-over-photo.png" "$out/$script-over-photo.webp"
done
convert demos/data/flower.jpg -quality 80 "$out/flower.webp"

# The road of ground3.vys scrolling: word 9 of record 0 moves the cobbles.
"$vyx" animate demos/data/ground3.vys --record 0 --word 9 --step 10 --frames 16 -o "$work/frames" -q
convert -delay 8 -loop 0 "$work"/frames/frame-*.png -quality 60 "$out/ground3-animation.webp"
ls -l "$out"
