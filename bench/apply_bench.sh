#!/usr/bin/env bash
# Benchmark of `vyx apply`: 16 photos of 2048 x 2048 through a typical script
# (the photo demo's bricks2.vys), with -j 1 and -j 2, written as JPEG and as
# PNG, with the time shares of decoding, running the script and encoding.
# Not part of the tests; run by hand on an otherwise idle machine:
#   bench/apply_bench.sh [BUILD_DIR]      (default: build, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
vyx=$build/tools/vyx/vyx
[ -x "$vyx" ] || { echo "build the tool first: cmake --build $build --target vyx_tool" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Photos: two demo scripts rendered at 2048 x 2048 as JPEG, eight copies each.
"$vyx" render demos/data/cords.vys --size 2048x2048 -o "$work/a.jpg" -q
"$vyx" render demos/data/volumetric.vys --size 2048x2048 -o "$work/b.jpg" -q
mkdir "$work/photos"
for i in $(seq -w 1 8); do
  cp "$work/a.jpg" "$work/photos/a$i.jpg"
  cp "$work/b.jpg" "$work/photos/b$i.jpg"
done

for format in jpg png; do
  for jobs in 1 2; do
    rm -rf "$work/out"
    echo "== --format $format -j $jobs"
    "$vyx" apply demos/data/bricks2.vys "$work"/photos/*.jpg -o "$work/out" -j "$jobs" --format "$format" -q --timings
  done
done
