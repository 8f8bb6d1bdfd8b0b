#!/usr/bin/env bash
# Times `vyx apply` against the nearest operation of two other image tools
# (vips and ImageMagick's convert) on one 2048 x 2048 JPEG photo, whole
# process, JPEG out at quality 100 on all sides; and `vyx apply` with 1 and
# with 2 engine threads. Prints the table and rewrites the measured part of
# docs/performance.md and its chart docs/performance.png.
#   scripts/deps.sh --bench        (libvips-tools, imagemagick, hyperfine, gnuplot)
#   bench/compare.sh [BUILD_DIR]   (default: build, a Release build)
# Not part of the tests. RUNS (default 5) sets hyperfine's runs per command.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-5}
vyx=$(realpath "$build/tools/vyx/vyx")
[ -x "$vyx" ] || { echo "build the tool first: cmake --build $build --target vyx_tool" >&2; exit 1; }
im=$(command -v convert-im6.q16 || command -v magick || true)
for tool in vips hyperfine gnuplot python3 "$im"; do
  command -v "$tool" > /dev/null || { echo "missing $tool: run scripts/deps.sh --bench" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The photo: the tests' photo enlarged to 2048 x 2048.
vips thumbnail tests/data/chelsea.jpg "$work/photo.jpg[Q=95]" 2048 --height 2048 --size force
photo=$work/photo.jpg

# One-effect scripts, and the five of them in one script.
script() {  # NAME EFFECT-LINES...
  local name=$1
  shift
  printf 'width 2048\nheight 2048\n' > "$work/$name.txt"
  for line in "$@"; do printf 'effect %s\n' "$line" >> "$work/$name.txt"; done
  "$vyx" compile "$work/$name.txt" "$work/$name.vys"
}
blur='soft-blur w3 = 5 72 0'   # Gaussian, weights e^(-d^2 / 8): sigma 2
rotate='rotate w3 = 30'
median='median-denoise'
swirl='swirl-cells'             # one cell, 180 degrees
zoom='zoom w3 = 50 w7 = 1'      # half size, bilinear
script copy
script blur "$blur"
script rotate "$rotate"
script median "$median"
script swirl "$swirl"
script zoom "$zoom"
script five "$blur" "$rotate" "$median" "$swirl" "$zoom"

out=$work/out.jpg
apply() { echo "$vyx apply $work/$1.vys $photo -o $out -j 1 -q"; }
# name | vyx | vips | ImageMagick ("-" where the tool has no such operation)
rows=(
  "copy|$(apply copy)|vips copy $photo $out[Q=100]|$im $photo -quality 100 $out"
  "Gaussian blur, sigma 2|$(apply blur)|vips gaussblur $photo $out[Q=100] 2|$im $photo -gaussian-blur 0x2 -quality 100 $out"
  "rotate 30 degrees|$(apply rotate)|vips rotate $photo $out[Q=100] 30|$im $photo -rotate 30 -quality 100 $out"
  "median 3 x 3|$(apply median)|vips rank $photo $out[Q=100] 3 3 4|$im $photo -median 3 -quality 100 $out"
  "swirl 180 degrees|$(apply swirl)|-|$im $photo -swirl 180 -quality 100 $out"
  "zoom / resize 50 %|$(apply zoom)|vips resize $photo $out[Q=100] 0.5|$im $photo -resize 50% -quality 100 $out"
  "five effects|$(apply five)|-|-"
)

time_of() {  # COMMAND -> median seconds (the machine's other work shows as outliers, which a mean takes in)
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" "$1" > /dev/null
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/t.json"
}

median() { python3 -c 'import statistics,sys; print(statistics.median(map(float, sys.argv[1:])))' "$@"; }

engine_time_of() {  # VYX-COMMAND -> median seconds of running the script alone, from --timings
  local times=()
  for _ in $(seq "$runs"); do
    times+=("$($1 --timings 2>&1 | sed -n 's/.*running the script \([0-9.]*\) s.*/\1/p')")
  done
  median "${times[@]}"
}

: > "$work/table.tsv"
for row in "${rows[@]}"; do
  IFS='|' read -r name v p m <<< "$row"
  t1=$(VYX_THREADS=1 time_of "$v")
  t2=$(VYX_THREADS=2 time_of "$v")
  e1=$(VYX_THREADS=1 engine_time_of "$v")
  e2=$(VYX_THREADS=2 engine_time_of "$v")
  tp=-; tm=-
  [ "$p" != - ] && tp=$(time_of "$p")
  [ "$m" != - ] && tm=$(time_of "$m")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$t2" "$t1" "$tp" "$tm" "$e2" "$e1" | tee -a "$work/table.tsv"
done

load=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$work/table.tsv" "$work/chart.dat" "$load" "$(nproc)" > "$work/table.md" << 'EOF'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
num = lambda s: None if s == "-" else float(s)
ms = lambda t: "-" if t is None else f"{t * 1000:.0f}"
ratio = lambda a, b: "-" if a is None or b is None else f"{a / b:.2f}"
copy2 = num(rows[0][1])
print(f"Measured on {sys.argv[4]} cores; load average (1, 5, 15 min) at the end: {sys.argv[3]}.\n")
print("| operation | vyx, 2 threads (ms) | vyx, 1 thread (ms) | vips (ms) | ImageMagick (ms) "
      "| vyx / vips | ImageMagick / vyx | vyx / vyx copy | script alone, 2 / 1 threads (ms) | 1 / 2 threads, script alone |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
with open(sys.argv[2], "w") as chart:
    for name, t2, t1, tp, tm, e2, e1 in rows:
        t2, t1, tp, tm, e2, e1 = num(t2), num(t1), num(tp), num(tm), num(e2), num(e1)
        print(f"| {name} | {ms(t2)} | {ms(t1)} | {ms(tp)} | {ms(tm)} | {ratio(t2, tp)} | {ratio(tm, t2)} "
              f"| {ratio(t2, copy2)} | {ms(e2)} / {ms(e1)} | {ratio(e1, e2) if name != 'copy' else '-'} |")
        chart.write(f'"{name}" {t2 * 1000:.1f} {t1 * 1000:.1f} {ms(tp) if tp else "NaN"} {ms(tm) if tm else "NaN"}\n')
EOF
cat "$work/table.md"

gnuplot << EOF
set terminal pngcairo size 1000,500 font "DejaVu Sans,10"
set output "docs/performance.png"
set title "2048 x 2048 JPEG in and out, whole process (lower is better)"
set ylabel "milliseconds (log scale)"
set logscale y
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set key top left
set xtics rotate by -20
plot "$work/chart.dat" using 2:xtic(1) title "vyx, 2 threads", '' using 3 title "vyx, 1 thread", \
     '' using 4 title "vips", '' using 5 title "ImageMagick"
EOF

# The measured part of docs/performance.md sits between two marker lines.
python3 - docs/performance.md "$work/table.md" << 'EOF'
import sys
doc, table = open(sys.argv[1]).read(), open(sys.argv[2]).read()
begin, end = "<!-- measured: begin -->\n", "<!-- measured: end -->\n"
head, rest = doc.split(begin)
_, tail = rest.split(end)
open(sys.argv[1], "w").write(head + begin + table + end + tail)
EOF
echo "docs/performance.md and docs/performance.png updated"
