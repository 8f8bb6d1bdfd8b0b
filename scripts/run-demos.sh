#!/usr/bin/env bash
# The main job: builds the engine and renders the bundled demo scripts and
# photo into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
mkdir -p out
cp demos/data/* out/
cd out
for demo in frames-demo photo-demo build-demo file-demo memory-demo; do
  ../build/$demo
  [ -f output.bmp ] && mv output.bmp "$demo.bmp"
done
echo "Images written to $(pwd)"
