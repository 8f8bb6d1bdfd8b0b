#!/usr/bin/env bash
# Times hostile scripts (brush counts of 2^31 - 1, the largest brushes, the
# widest Gaussian soft blur, streaks by the million, thousands of records that
# each pass over the whole image) at SIZE x SIZE (default 1024), whole
# process: what the default work limit lets them cost, in wall and CPU time.
# Each script stops when the limit cuts it, so every line but the blur's
# reports the cut (status 3). "N x RECORD" repeats a record N times.
#   [SIZE=N] [VYX_THREADS=1] bench/work_limit.sh [BUILD_DIR]   (default: build, a Release build)
# Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
vyx=$(realpath "${1:-build}/tools/vyx/vyx")
size=${SIZE:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts=(
  "brush-strokes w4 = 2147483647"
  "brush-strokes w4 = 2147483647 w5 = 100 w7 = 2"
  "brush-strokes w4 = 2147483647 w7 = 4096"
  "brush-circles w4 = 2147483647"
  "brush-curves w4 = 2147483647"
  "brush-walks w4 = 2147483647"
  "brush-dots w4 = 2147483647"
  "brush-trees w4 = 2147483647"
  "brush-mesh w4 = 2147483647"
  "soft-blur w3 = 511 w4 = 100 w5 = 0"
  "4 x colour-streaks w4 = 2147 w5 = 60"
  "16383 x motion-blur w3 = 16383"
  "16383 x sine-warp w3 = 40 w4 = 30 w5 = 9 w6 = 7"
  "16383 x hsv-scale w3 = 90 w4 = 150 w5 = 80"
  "16383 x kaleidoscope w5 = 2147483647 w6 = 1"
)
for script in "${scripts[@]}"; do
  count=1
  record=$script
  if [[ $script =~ ^([0-9]+)\ x\ (.*)$ ]]; then
    count=${BASH_REMATCH[1]}
    record=${BASH_REMATCH[2]}
  fi
  {
    printf 'width %d\nheight %d\n' "$size" "$size"
    for ((k = 1; k <= count; ++k)); do printf 'effect %s\n' "$record"; done
  } > "$work/s.txt"
  "$vyx" compile "$work/s.txt" "$work/s.vys"
  status=0
  /usr/bin/time -f '%e %U' -o "$work/time" "$vyx" render "$work/s.vys" -o "$work/out.bmp" -q 2>/dev/null || status=$?
  read -r wall cpu < <(tail -n 1 "$work/time")
  printf '%-55s %8s s wall %8s s CPU  (status %d)\n' "$script" "$wall" "$cpu" $status
done
