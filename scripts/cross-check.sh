#!/usr/bin/env bash
# Checks that aarch64 builds make the same images as x86-64 ones, byte for
# byte. Installs Debian's aarch64 cross compiler, the arm64 -dev packages
# (multiarch) and qemu-user; builds the library, the vyx tool and the render
# set for both machines (Qt programs off); then under qemu runs
#   - the render set (every effect kind, tileable and not, 1, 3 and 4 threads),
#   - the demo scripts and SCRIPTS random scripts over all 59 effect ids,
#     each rendered with 1 and with 4 engine threads,
# and compares every image with the x86-64 one. Prints one line per
# difference and a summary; exits 1 if anything differs.
#   scripts/cross-check.sh            (SCRIPTS=120 by default, JOBS=nproc)
# The aarch64 programs load the arm64 C library of the multiarch packages
# (qemu -L /), not the cross toolchain's copy, under which threads hang.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=${SCRIPTS:-120}
jobs=${JOBS:-$(nproc)}
out=build-cross
started=$SECONDS

install_packages() {
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  local packages=(cmake g++ pkg-config libsimde-dev libcli11-dev libgtest-dev
    libucl-dev libjpeg62-turbo-dev libspng-dev libwebp-dev
    g++-aarch64-linux-gnu qemu-user
    libc6:arm64 libstdc++6:arm64 libgtest-dev:arm64
    libucl-dev:arm64 libjpeg62-turbo-dev:arm64 libspng-dev:arm64 libwebp-dev:arm64)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
}

# build MACHINE [cmake options...]: the library, its object-code check, the
# tool and the render set.
build() {
  local machine=$1 dir=$out/$1
  shift
  local launcher=()
  command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVYX_GUI=OFF -DVYX_BENCH=OFF "${launcher[@]}" "$@" &&
    cmake --build "$dir" -j "$jobs" --target vyx vyx_no_fma vyx_tool render_set_tests; } > "$dir.log" 2>&1; then
    echo "the $machine build failed: see $dir.log" >&2
    exit 1
  fi
}

on_x86_64() { "$@"; }
on_aarch64() { qemu-aarch64 -L / -E LD_LIBRARY_PATH=/usr/lib/aarch64-linux-gnu "$@"; }

source scripts/random-scripts.sh

differences=0
compared=0
unrendered=0
report() {
  echo "$1"
  differences=$((differences + 1))
}

install_packages
mkdir -p "$out"
echo "building for x86-64 and aarch64 (logs in $out/*.log)"
build x86_64
build aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
built=$SECONDS

# The render set: hash lists of both machines, compared name by name.
for machine in x86_64 aarch64; do
  status=0
  VYX_RENDER_HASHES_OUT=$PWD/$out/$machine.hashes "on_$machine" "$out/$machine/tests/render_set_tests" \
    --gtest_filter='RenderSet.*' > "$out/$machine-render-set.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || report "render set: the $machine test run failed (see $out/$machine-render-set.log)"
done
while read -r name x86 arm; do
  compared=$((compared + 1))
  [ "$x86" = "$arm" ] || report "render set $name: x86-64 $x86, aarch64 $arm"
done < <(join -a 1 -a 2 -e missing -o 0,1.2,2.2 <(sort "$out/x86_64.hashes") <(sort "$out/aarch64.hashes"))

# Scripts: the demos' and the random ones, compiled once by the x86-64 tool.
work=$out/scripts
rm -rf "$work"
mkdir -p "$work/text" "$work/vys" "$work/x86_64" "$work/aarch64"
cp demos/data/*.vys "$work/vys/"
"$out/x86_64/tools/vyx/vyx" render demos/data/cords.vys --size 288x240 -o "$work/text/layer.bmp" -q
write_random_scripts "$out/x86_64/tools/vyx/vyx" "$scripts" "$work/text"
for text in "$work"/text/*.txt; do
  name=$(basename "$text" .txt)
  "$out/x86_64/tools/vyx/vyx" compile "$text" "$work/vys/$name.vys" > /dev/null 2>> "$work/compile.log" ||
    report "script $name: does not compile (see $work/compile.log)"
done
for machine in x86_64 aarch64; do
  for script in "$work"/vys/*.vys; do
    name=$(basename "$script" .vys)
    for threads in 1 4; do
      VYX_THREADS=$threads "on_$machine" "$out/$machine/tools/vyx/vyx" render "$script" \
        -o "$work/$machine/$name-t$threads.bmp" -q 2>> "$work/$machine-render.log" || true
    done
  done
done
for script in "$work"/vys/*.vys; do
  name=$(basename "$script" .vys)
  for threads in 1 4; do
    x86=$work/x86_64/$name-t$threads.bmp
    arm=$work/aarch64/$name-t$threads.bmp
    # A script that neither machine renders has nothing to compare.
    [ -f "$x86" ] || [ -f "$arm" ] || { unrendered=$((unrendered + 1)); continue; }
    compared=$((compared + 1))
    if [ ! -f "$x86" ] || [ ! -f "$arm" ]; then
      report "script $name, $threads threads: no image from $([ -f "$x86" ] && echo aarch64 || echo x86-64)"
    elif ! difference=$(cmp "$x86" "$arm" 2>&1); then
      difference=${difference##*differ: byte }
      report "script $name, $threads threads: images differ from byte ${difference%%,*}"
    fi
  done
done

echo "cross-check: $compared images compared (render set hashes and script images), $differences differences" \
  "($unrendered script renders failed on both machines); built in $((built - started)) s, ran in $((SECONDS - built)) s"
[ "$differences" -eq 0 ]
