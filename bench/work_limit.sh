#!/usr/bin/env bash
# Times hostile records (brush counts of 2^31 - 1, the largest brushes, the
# widest Gaussian soft blur) at SIZE x SIZE (default 1024), whole process:
# what the default work limit lets them cost. Each record stops when the
# limit cuts it, so every line but the blur's reports the cut (status 3).
#   [SIZE=N] bench/work_limit.sh [BUILD_DIR]   (default: build, a Release build)
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
vyx=$(realpath "${1:-build}/tools/vyx/vyx")
size=${SIZE:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
records=(
  "brush-strokes w4 = 2147483647"
  "brush-strokes w4 = 2147483647 w7 = 4096"
  "brush-circles w4 = 2147483647"
  "brush-curves w4 = 2147483647"
  "brush-walks w4 = 2147483647"
  "brush-dots w4 = 2147483647"
  "brush-trees w4 = 2147483647"
  "brush-mesh w4 = 2147483647"
  "soft-blur w3 = 511 w4 = 100 w5 = 0"
)
for record in "${records[@]}"; do
  printf 'width %d\nheight %d\neffect %s\n' "$size" "$size" "$record" > "$work/s.txt"
  "$vyx" compile "$work/s.txt" "$work/s.vys"
  start=$(date +%s%N)
  status=0
  "$vyx" render "$work/s.vys" -o "$work/out.png" -q 2>/dev/null || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  printf '%-45s %3d.%03d s  (status %d)\n' "$record" $((ms / 1000)) $((ms % 1000)) $status
done
