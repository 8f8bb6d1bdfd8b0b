#!/usr/bin/env bash
# Builds and runs every test: a normal build, a sanitizer build, the fuzz
# targets (each for a short fixed number of runs over its corpus), then the
# tests that run the engine's worker threads, and engines on threads of their
# own, under ThreadSanitizer.
# Every stage runs even when an earlier one failed; the last line sums them
# up, and the exit status is 1 when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh || exit 1
jobs=$(nproc)
# Ninja keeps every core busy across targets; existing builds keep their own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
tsan_filter='Workers.*:RenderSet.*:EngineValues.*:*.BlurOnWorkers*:*.RowBandsOnWorkers*:*.BandsOfRows*:BrushDrawing.*InBands*'

results=()
passed_total=0
failed_total=0

# Test counts from a stage's log: CTest's closing line, or GoogleTest's.
count_tests() {
    local log=$1 line
    line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
    if [ -n "$line" ]; then
        local failed total
        failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
        total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
        echo "$((total - failed)) $failed"
        return
    fi
    # pytest's closing line: "== 30 passed, 1 failed, 2 errors in 9.1s ==".
    line=$(grep -E '[0-9]+ (passed|failed|errors?).* in [0-9.]+s' "$log" | tail -1)
    if [ -n "$line" ]; then
        local passed failed errors
        passed=$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+')
        failed=$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+')
        errors=$(grep -oE '[0-9]+ errors?' <<<"$line" | grep -oE '[0-9]+')
        echo "${passed:-0} $((${failed:-0} + ${errors:-0}))"
        return
    fi
    local ok bad
    ok=$(grep -E '^\[  PASSED  \] [0-9]+ test' "$log" | tail -1 | grep -oE '[0-9]+' | head -1)
    bad=$(grep -E '^\[  FAILED  \] [0-9]+ test' "$log" | tail -1 | grep -oE '[0-9]+' | head -1)
    echo "${ok:-0} ${bad:-0}"
}

# record_stage NAME STATUS PASSED FAILED: adds a stage's counts to the sums.
# A crash or a sanitizer's abort can leave no count behind, so a failing
# status counts as at least one failure.
record_stage() {
    local name=$1 status=$2 passed=$3 failed=$4
    [ "$status" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
    results+=("$name: $passed passed, $failed failed")
    passed_total=$((passed_total + passed))
    failed_total=$((failed_total + failed))
}

# A stage whose build fails counts as one failure.
record_build_failure() {
    results+=("$1: build failed")
    failed_total=$((failed_total + 1))
}

# run_stage NAME BUILD_DIR TARGET TEST_COMMAND CMAKE_OPTION...
# Configures and builds TARGET ("all" for everything) in BUILD_DIR, then runs
# TEST_COMMAND there.
run_stage() {
    local name=$1 dir=$2 target=$3 command=$4
    shift 4
    echo "=== stage $name"
    mkdir -p "$dir"
    local log=$dir/test-stage.log
    if ! cmake -S . -B "$dir" "$@" || ! cmake --build "$dir" -j "$jobs" --target "$target"; then
        record_build_failure "$name"
        return
    fi
    (cd "$dir" && bash -c "$command") 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    record_stage "$name" "$status" $(count_tests "$log")
}

run_stage normal build all "ctest --output-on-failure -j $jobs" -DCMAKE_BUILD_TYPE=Release
run_stage asan build-asan all "ctest --output-on-failure -j $jobs" -DCMAKE_BUILD_TYPE=Debug -DVYX_SANITIZE=ON
# The fuzz and thread-sanitizer stages run no windowed program and build only
# the targets they run.
run_stage fuzz build-fuzz fuzz_targets "ctest --output-on-failure -j $jobs" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVYX_FUZZ=ON -DVYX_TESTS=OFF -DVYX_GUI=OFF
run_stage tsan build-tsan vyx_thread_tests \
  "TSAN_OPTIONS=halt_on_error=1 tests/vyx_thread_tests --gtest_filter='$tsan_filter'" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_SANITIZE_THREAD=ON -DVYX_GUI=OFF

# The Python package: pip builds it (the engine through CMake, kept in
# build-python/cmake between runs) into a virtual environment of Debian's
# Python, then pytest runs its tests and examples against the vyx tool built
# from the same tree.
python_stage() {
    local dir=build-python
    echo "=== stage python"
    mkdir -p "$dir"
    if ! { [ -x "$dir/venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$dir/venv"; } ||
        ! VYX_CMAKE_BUILD_DIR="$PWD/$dir/cmake" VYX_BUILD_JOBS="$jobs" \
            "$dir/venv/bin/pip" install -q --no-build-isolation --no-index ./python ||
        ! cmake --build "$dir/cmake" -j "$jobs" --target vyx_tool; then
        record_build_failure python
        return
    fi
    local log=$dir/test-stage.log
    (cd "$dir" && VYX_TOOL="$PWD/cmake/tools/vyx/vyx" timeout 1200 venv/bin/python -m pytest -p no:cacheprovider \
        -W ignore::DeprecationWarning ../python/tests) 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    record_stage python "$status" $(count_tests "$log")
}
python_stage

# The WebAssembly build against the native one: the byte comparison's short
# form and the playground in Debian's chromium (scripts/web-test.sh). One
# check each for the comparison and for every check of the browser test.
echo "=== stage web"
mkdir -p build-web
scripts/web-test.sh --short build 2>&1 | tee build-web/test-stage.log
web_status=${PIPESTATUS[0]}
record_stage web "$web_status" \
  "$(grep -cE '^ok |^[0-9]+ images compared, 0 differences$' build-web/test-stage.log)" \
  "$(grep -cE '^FAIL |^[0-9]+ images compared, [1-9][0-9]* differences$' build-web/test-stage.log)"

summary=$(printf '%s; ' "${results[@]}")
echo "test.sh: ${summary}overall: $passed_total passed, $failed_total failed"
[ "$failed_total" -eq 0 ]
