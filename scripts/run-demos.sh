#!/usr/bin/env bash
# The first command to run: builds what the demos need (the library, the
# console demos and the vyx tool) and renders the bundled demo scripts and
# photo into out/. The build's output goes to a log, shown only if it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
demos=(frames-demo photo-demo build-demo file-demo memory-demo)
# Ninja keeps both cores busy across targets; an existing build keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
mkdir -p build
log=build/run-demos.log
echo "Building the library, the console demos and vyx (output in $log) ..."
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build -j "$(nproc)" --target vyx vyx_tool "${demos[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "The build failed; its whole output is in $log." >&2
  exit 1
fi

echo "Rendering the demos into out/ ..."
mkdir -p out
cp demos/data/* out/
cd out
for demo in "${demos[@]}"; do
  if ! "../build/$demo" >>"../$log" 2>&1; then
    echo "$demo failed; its output is at the end of $log." >&2
    exit 1
  fi
  if [ -f output.bmp ]; then mv output.bmp "$demo.bmp"; fi
done

echo "Images written:"
while IFS='|' read -r file what; do
  if [ -f "$file" ]; then printf '  out/%-30s %s\n' "$file" "$what"; fi
done <<'EOF'
output_01.bmp|frames-demo: frame 1 of 25 of volumetric.vys (filaments in fog)
output_25.bmp|frames-demo: frame 25; output_02 ... output_24 between
photo-demo.bmp|photo-demo: bricks2.vys (a brick wall) over flower.jpg
build-demo.bmp|build-demo: strokes and circles built in code, over flower.jpg
file-demo.bmp|file-demo: cords.vys at its own size (400 x 300)
memory-demo.bmp|memory-demo: the script carried inside the program (256 x 256)
EOF
echo "The vyx tool is build/tools/vyx/vyx; to call it as plain vyx, as the README does:"
echo "  export PATH=\"$(dirname "$PWD")/build/tools/vyx:\$PATH\""
