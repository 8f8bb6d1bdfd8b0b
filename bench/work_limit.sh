#!/usr/bin/env bash
# Times hostile brush records (counts of 2^31 - 1, the largest brushes) at
# SIZE x SIZE (default 1024), whole process: what the per-effect work limit
# lets them cost.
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
)
for record in "${records[@]}"; do
  printf 'width %d\nheight %d\neffect %s\n' "$size" "$size" "$record" > "$work/s.txt"
  "$vyx" compile "$work/s.txt" "$work/s.vys"
  start=$(date +%s%N)
  "$vyx" render "$work/s.vys" -o "$work/out.png" -q
  ms=$((($(date +%s%N) - start) / 1000000))
  printf '%-45s %3d.%03d s\n' "$record" $((ms / 1000)) $((ms % 1000))
done
