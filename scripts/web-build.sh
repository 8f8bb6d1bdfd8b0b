#!/usr/bin/env bash
# Builds the engine as WebAssembly with Debian's emscripten and assembles the
# playground page in build-web/site (static files: serve that folder).
# UCL and libjpeg are compiled from Debian's own source packages (apt-get
# source), unpacked and built in build-web/deps; nothing of theirs enters the
# tree.
#   scripts/web-build.sh [--render-set] [--threads]
# --render-set also builds the render-set test for Node.js.
# --threads also builds the module with worker threads (vyx-threads.js), which
# the page takes when the browser allows shared memory; it compiles
# everything a second time, for shared memory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
jobs=${JOBS:-2}
render_set=0
threads=0
for arg in "$@"; do
  case $arg in
    --render-set) render_set=1 ;;
    --threads) threads=1 ;;
    *) echo "usage: scripts/web-build.sh [--render-set] [--threads]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh --web
# Debian's emscripten finds its JavaScript modules there when another
# Node.js comes first on the PATH.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out/src"
log=$out/build.log
: > "$log"

step() {
  echo "$1"
  shift
  if ! "$@" >> "$log" 2>&1; then
    echo "failed: see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

# apt-get source needs source entries for the Debian mirror: the first
# stanza of the system's list, as deb-src.
enable_sources() {
  grep -rqs '^\(Types: *deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/ && return
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk 'BEGIN { RS = "" } NR == 1 { sub(/Types: deb/, "Types: deb-src"); print }' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/vyx-deb-src.sources > /dev/null
  else
    # The one-line format of older systems.
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/vyx-deb-src.list > /dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
}

# unpack PACKAGE...: Debian's source of each, patches applied, in src/PACKAGE.
unpack() {
  local package
  for package in "$@"; do
    [ -d "$out/src/$package" ] && continue
    enable_sources
    (cd "$out/src" && apt-get source --download-only "$package" && dpkg-source -x "$package"_*.dsc "$package")
  done
}

# build_ucl PREFIX [FLAGS...]: UCL as PREFIX/lib/libucl.a.
build_ucl() {
  local prefix=$1 src=$out/src/ucl objs=$1/ucl-objs
  shift
  [ -f "$prefix/lib/libucl.a" ] && return
  mkdir -p "$objs" "$prefix/lib" "$prefix/include"
  for c in "$src"/src/*.c; do
    emcc -O2 -ffp-contract=off "$@" -I"$src/include" -I"$src" -c "$c" -o "$objs/$(basename "$c" .c).o" || return
  done
  cp -r "$src/include/ucl" "$prefix/include/" && emar rcs "$prefix/lib/libucl.a" "$objs"/*.o
}

# build_jpeg PREFIX [FLAGS]: libjpeg as PREFIX/lib/libjpeg.a.
build_jpeg() {
  local prefix=$1 flags=${2:-}
  [ -f "$prefix/lib/libjpeg.a" ] && return
  mkdir -p "$prefix/lib" "$prefix/include"
  # Debian's libjpeg62-turbo: the version 6b interface, no SIMD code. The
  # probe of type sizes does not work for WebAssembly: they are known.
  emcmake cmake -S "$out/src/libjpeg-turbo" -B "$prefix/jpeg-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DENABLE_SHARED=OFF \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 &&
    cmake --build "$prefix/jpeg-build" -j "$jobs" --target jpeg-static &&
    cp "$prefix/jpeg-build/jconfig.h" "$out/src/libjpeg-turbo/"{jpeglib.h,jmorecfg.h,jerror.h} "$prefix/include/" &&
    cp "$prefix/jpeg-build/libjpeg.a" "$prefix/lib/"
}

# build_module DIR DEPS [cmake options...] TARGET...: the engine's module in DIR.
build_module() {
  local dir=$1 deps=$2 options=()
  shift 2
  while [ $# -gt 0 ] && [ "${1#-D}" != "$1" ]; do options+=("$1"); shift; done
  emcmake cmake -S web -B "$dir" -DVYX_WEB_DEPS="$deps" -DVYX_WEB_SIMDE="$out/simde" "${options[@]}" &&
    cmake --build "$dir" -j "$jobs" --target "$@"
}

# build_variant NAME DIR DEPS FLAGS CMAKE_OPTION: UCL, libjpeg and the module
# (with the render set when asked) for one kind of memory.
build_variant() {
  local name=$1 dir=$2 deps=$3 flags=$4 option=$5 targets=(vyx_wasm)
  [ "$render_set" -eq 1 ] && targets+=(render_set_tests)
  step "compiling UCL for WebAssembly$name" build_ucl "$deps" $flags
  step "compiling libjpeg for WebAssembly$name" build_jpeg "$deps" "$flags"
  step "compiling the engine for WebAssembly$name" build_module "$dir" "$deps" "$option" "${targets[@]}"
}

step "fetching UCL's and libjpeg-turbo's Debian sources" unpack ucl libjpeg-turbo
# SIMDe is headers only; the host's copy serves, without the host's other headers.
mkdir -p "$out/simde"
ln -sfn /usr/include/simde "$out/simde/simde"
build_variant "" "$out/module" "$out/deps" "" -DVYX_WEB_THREADS=OFF
if [ "$threads" -eq 1 ]; then
  build_variant " with threads" "$out/module-threads" "$out/deps-threads" -pthread -DVYX_WEB_THREADS=ON
fi

# The page: its own files, the module and the bundled scripts and photo.
site=$out/site
rm -rf "$site"
mkdir -p "$site/data"
cp web/*.html web/{app,engine,worker,isolation_worker}.js web/*.css "$site/"
cp "$out/module/vyx.js" "$out/module/vyx.wasm" "$site/"
if [ "$threads" -eq 1 ]; then
  cp "$out/module-threads/"vyx-threads.{js,wasm,worker.js} "$site/"
fi
cp demos/data/*.vys demos/data/flower.jpg "$site/data/"
(cd "$site/data" && ls *.vys > scripts.txt)
echo "the page is in $site ($(du -sk "$site" | cut -f1) KiB; the module $(( $(stat -c %s "$site/vyx.wasm") / 1024 )) KiB)"
