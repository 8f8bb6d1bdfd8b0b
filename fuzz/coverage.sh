#!/bin/sh
# Line and branch coverage of the committed fuzz corpora: builds the targets
# with Clang's source-based coverage, replays every corpus once, prints a
# table per folder and writes an HTML report. Never part of CI.
#   fuzz/coverage.sh [BUILD_DIR] [REPORT_DIR]
# Defaults: /tmp/vyx-coverage-build and /tmp/vyx-coverage-report.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/vyx-coverage-build}
report=${2:-/tmp/vyx-coverage-report}
targets="script_fuzzer record_fuzzer jpeg_fuzzer script_text_fuzzer image_write_fuzzer photo_fuzzer interface_fuzzer"

corpus_of() {
    case $1 in
        script_fuzzer) echo script ;;
        record_fuzzer) echo record ;;
        jpeg_fuzzer) echo jpeg ;;
        script_text_fuzzer) echo script_text ;;
        image_write_fuzzer) echo image_write ;;
        photo_fuzzer) echo photo ;;
        interface_fuzzer) echo interface ;;
    esac
}

launcher=
command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $launcher \
    -DVYX_FUZZ=ON -DVYX_FUZZ_COVERAGE=ON -DVYX_TESTS=OFF >/dev/null
nice cmake --build "$build" -j2 --target fuzz_targets >/dev/null

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=
for t in $targets; do
    # -runs=0 runs each corpus input once and nothing more; an input that
    # fails stops the replay, so the report would be short of its corpus.
    LLVM_PROFILE_FILE="$profiles/$t.profraw" "$build/fuzz/$t" -runs=0 -timeout=60 \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 "$source_dir/fuzz/corpus/$(corpus_of "$t")" \
        >"$profiles/$t.log" 2>&1 || { echo "$t failed on its corpus: $profiles/$t.log" >&2; exit 1; }
    if [ -z "$objects" ]; then objects="$build/fuzz/$t"; else objects="$objects -object $build/fuzz/$t"; fi
done
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"

# Sources only: the system's headers and the fuzz targets themselves are left out.
ignore='/usr/|/fuzz/'
# shellcheck disable=SC2086
llvm-cov-14 show $objects -instr-profile="$profiles/all.profdata" -format=html \
    -ignore-filename-regex="$ignore" -show-branches=count -output-dir="$report" >/dev/null
# shellcheck disable=SC2086
llvm-cov-14 export $objects -instr-profile="$profiles/all.profdata" -summary-only \
    -ignore-filename-regex="$ignore" >"$profiles/summary.json"

python3 - "$profiles/summary.json" "$source_dir" <<'PY'
import json, os, sys

summary, source = sys.argv[1], sys.argv[2] + "/"
# Folders as the table shows them.
groups = [("engine/", "engine/"), ("effects/brush/", "effects/brush/"),
          ("effects/filters/", "effects/filters/"), ("effects/transforms/", "effects/transforms/"),
          ("imagefiles/", "imagefiles/"), ("script-text compiler", "tools/script_text/"),
          ("photo readers", "tools/vyx/image_input.cpp")]
totals = {name: [0, 0, 0, 0] for name, _ in groups}
for f in json.load(open(summary))["data"][0]["files"]:
    path = os.path.relpath(f["filename"], source)
    for name, prefix in groups:
        if path.startswith(prefix):
            s = f["summary"]
            t = totals[name]
            t[0] += s["lines"]["covered"]; t[1] += s["lines"]["count"]
            t[2] += s["branches"]["covered"]; t[3] += s["branches"]["count"]

def pct(a, b):
    return f"{100.0 * a / b:.1f} %" if b else "-"

print("| Folder | Lines | Line coverage | Branches | Branch coverage |")
print("|---|---:|---:|---:|---:|")
for name, _ in groups:
    lc, ln, bc, bn = totals[name]
    print(f"| {name} | {lc} / {ln} | {pct(lc, ln)} | {bc} / {bn} | {pct(bc, bn)} |")
PY
echo "HTML report: $report/index.html"
