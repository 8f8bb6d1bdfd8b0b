#!/usr/bin/env bash
# Checks that the WebAssembly build makes the same images as the x86-64 one,
# byte for byte: the render set (its hashes), the bundled scripts on their
# own and over the demo photo, and SCRIPTS random scripts over all 59 effect
# ids, each rendered by the native vyx tool and by the module under Node.js.
# Both modules: the one-thread one and the threaded one (4 threads, on
# Node.js's worker threads; its render set also on 1, 3 and 4 threads).
# Prints one line per difference and
# "N images compared, M differences"; exits 1 on any difference.
#   scripts/web-compare.sh [--short] [NATIVE_BUILD_DIR]
# --short: 60 random scripts (every id once, one more each) instead of 200.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=${SCRIPTS:-200}
if [ "${1:-}" = --short ]; then
  scripts=60
  shift
fi
native=${1:-build}
web=build-web
work=$web/compare
export NODE_PATH=/usr/share/nodejs
source scripts/random-scripts.sh

echo "building the WebAssembly module and the native tool"
scripts/web-build.sh --render-set --threads > /dev/null
# A build folder configured already (test.sh's) keeps its options.
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DVYX_GUI=OFF > /dev/null
if ! cmake --build "$native" -j "${JOBS:-2}" --target vyx_tool render_set_tests > /dev/null; then
  echo "the native build failed" >&2
  exit 1
fi
vyx=$native/tools/vyx/vyx

compared=0
differences=0
report() {
  echo "$1"
  differences=$((differences + 1))
}

rm -rf "$work"
mkdir -p "$work/text" "$work/vys" "$work/native"

# The render set: both builds' hashes, name by name.
"$native/tests/render_set_tests" --gtest_filter='RenderSet.ImagesMatchStoredHashes' \
  > "$work/native-render-set.log" 2>&1 || report "render set: the native run failed (see $work/native-render-set.log)"
VYX_RENDER_HASHES_OUT=$PWD/$work/native.hashes "$native/tests/render_set_tests" \
  --gtest_filter='RenderSet.ImagesMatchStoredHashes' > /dev/null 2>&1 || true
# This emscripten's loader takes Node.js's fetch for a browser's: off.
# wasm_render_set MODULE_DIR FILTER: one module's hashes, compared.
wasm_render_set() {
  local module=$(basename "$1") name x86 wasm
  VYX_RENDER_HASHES_OUT=$PWD/$work/$module.hashes node --no-experimental-fetch "$1/render_set_tests.js" \
    --gtest_filter="$2" > "$work/$module-render-set.log" 2>&1 ||
    report "render set: the WebAssembly run failed (see $work/$module-render-set.log)"
  while read -r name x86 wasm; do
    compared=$((compared + 1))
    [ "$x86" = "$wasm" ] || report "render set $name: x86-64 $x86, WebAssembly ($module) $wasm"
  done < <(join -a 1 -a 2 -e missing -o 0,1.2,2.2 <(sort "$work/native.hashes") <(sort "$work/$module.hashes"))
}
wasm_render_set "$web/module" 'RenderSet.ImagesMatchStoredHashes'
wasm_render_set "$web/module-threads" 'RenderSet.*'

# Scripts: the bundled ones and the random ones, compiled by the native tool.
cp demos/data/*.vys "$work/vys/"
"$vyx" render demos/data/cords.vys --size 288x240 -o "$work/text/layer.bmp" -q
write_random_scripts "$vyx" "$scripts" "$work/text"
for text in "$work"/text/*.txt; do
  "$vyx" compile "$text" "$work/vys/$(basename "$text" .txt).vys" > /dev/null 2>> "$work/compile.log" ||
    report "script $(basename "$text"): does not compile (see $work/compile.log)"
done
jobs=$work/jobs
: > "$jobs"
for script in "$work"/vys/*.vys; do
  name=$(basename "$script" .vys)
  "$vyx" render "$script" -o "$work/native/$name.bmp" -q 2>> "$work/native.log" || true
  echo "render $name $script $work/native/$name.bmp" >> "$jobs"
done
for script in demos/data/*.vys; do
  name=$(basename "$script" .vys)-over-photo
  "$vyx" apply "$script" demos/data/flower.jpg -o "$work/native/$name.bmp" --format bmp -q 2>> "$work/native.log" || true
  echo "apply $name $script demos/data/flower.jpg $work/native/$name.bmp" >> "$jobs"
done

while read -r line; do
  if [[ $line =~ ^compared\ ([0-9]+)\ differences\ ([0-9]+)$ ]]; then
    compared=$((compared + BASH_REMATCH[1]))
    differences=$((differences + BASH_REMATCH[2]))
  else
    echo "$line"
  fi
done < <(for module in "$web/module/vyx.js" "$web/module-threads/vyx-threads.js"; do
  node --no-experimental-fetch web/compare.mjs "$module" "$jobs" 2>&1 | sed "s|^|$(basename "$module"): |" ||
    echo "compared 0 differences 1"
done | sed 's/^[^ ]*: \(compared [0-9]* differences [0-9]*\)$/\1/')

echo "$compared images compared, $differences differences"
[ "$differences" -eq 0 ]
