#!/usr/bin/env bash
# The quick loop after a change: builds natively into build/ (or
# $VORDEX_BUILD_DIR) with warnings as errors, and runs the tests that need
# neither a Firebird server nor Wine: every test but those whose label is in
# quick-exclude.txt (the programs declared SERVER, the scripts labelled
# "server", the packages; written by tests/CMakeLists.txt). Arguments go to
# ctest (for example -R Station). The full test command, the one CI runs,
# stays scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VORDEX_CMAKE_ARGS="${VORDEX_CMAKE_ARGS:-} -DVORDEX_WERROR=ON"
"$root/scripts/build.sh"
build=${VORDEX_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j"$(nproc)" -LE "$(cat quick-exclude.txt)" "$@"
