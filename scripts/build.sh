#!/usr/bin/env bash
# Configures and builds into build/ (or $VORDEX_BUILD_DIR). Extra CMake options
# come through $VORDEX_CMAKE_ARGS (for example -DVORDEX_SANITIZE=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORDEX_BUILD_DIR:-$root/build}
# shellcheck source=compiler-cache.sh
. "$root/scripts/compiler-cache.sh"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache_args[@]}" ${VORDEX_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
