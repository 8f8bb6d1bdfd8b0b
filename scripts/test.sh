#!/usr/bin/env bash
# Builds and runs every test: a normal build, a sanitizer build, the fuzz
# targets (each for a short fixed number of runs over its corpus), then the
# tests that run the engine's worker threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVYX_SANITIZE=ON
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs")
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
      -DCMAKE_CXX_COMPILER=clang++-14 -DVYX_FUZZ=ON -DVYX_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
(cd build-fuzz && ctest --output-on-failure -j "$jobs")
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_SANITIZE_THREAD=ON
cmake --build build-tsan --target vyx_tests -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/vyx_tests --gtest_filter='Workers.*:RenderSet.*:*.BlurOnWorkers*:*.RowBandsOnWorkers*:*.BandsOfRows*'
