#!/usr/bin/env bash
# Installs the build and test dependencies on Debian; installs only what is missing.
# --bench adds the tools bench/compare.sh measures against and plots with.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libucl-dev libjpeg62-turbo-dev libgtest-dev libbenchmark-dev
  qt6-base-dev fonts-dejavu-core
  # The vyx tool: command line, PNG (read by spng, written through zlib) and animated WebP.
  libcli11-dev libspng-dev zlib1g-dev libwebp-dev
  # Vector code: SSE2 names, NEON on ARM, plain C++ elsewhere.
  libsimde-dev
  # Screenshots of the windowed demos: a virtual X server, a window manager,
  # a grabber and a clicker.
  xvfb xauth imagemagick openbox xdotool
  # The fuzz targets (fuzz/): clang with libFuzzer and the sanitizer runtimes.
  clang-14 libclang-rt-14-dev
  # The Python package (python/) on Debian's own Python: the module's build,
  # numpy, Pillow, Dask and pytest.
  python3-dev python3-venv python3-pip python3-setuptools python3-wheel pybind11-dev python3-pybind11
  python3-numpy python3-pil python3-distributed python3-pytest)
if [ "${1:-}" = --bench ]; then
  packages+=(libvips-tools hyperfine gnuplot-nox)
fi
# --web: the WebAssembly build (scripts/web-build.sh) with Debian's
# emscripten, the source tools that unpack UCL and libjpeg-turbo for it, and
# the headless browser the page is tested in.
if [ "${1:-}" = --web ]; then
  packages+=(emscripten dpkg-dev chromium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
