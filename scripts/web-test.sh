#!/usr/bin/env bash
# The WebAssembly build's tests: the byte comparison with the native build
# (scripts/web-compare.sh; --short as in scripts/test.sh) and the playground
# in Debian's chromium (web/test/browser_test.mjs, with puppeteer-core from
# the npm registry installed in build-web/browser-test).
#   scripts/web-test.sh [--short] [NATIVE_BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
short=()
if [ "${1:-}" = --short ]; then
  short=(--short)
  shift
fi
native=${1:-build}
status=0
scripts/web-compare.sh "${short[@]}" "$native" || status=1

mkdir -p build-web/browser-test
cp web/test/package.json web/test/package-lock.json build-web/browser-test/
if ! (cd build-web/browser-test && npm ci --no-audit --no-fund --silent > npm.log 2>&1); then
  echo "npm could not install puppeteer-core: see build-web/browser-test/npm.log" >&2
  exit 1
fi
node web/test/browser_test.mjs build-web/site "$native/tools/vyx/vyx" ${VYX_WEB_SCREENSHOT:+"$VYX_WEB_SCREENSHOT"} ||
  status=1
exit "$status"
