#!/usr/bin/env bash
# Installs what is missing, builds, runs the Windows build's tests under Wine,
# starts a private Firebird server on a free loopback port, runs every test, and
# stops the server (also on failure).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# The core and its tests built for Windows, run under Wine.
"$root/scripts/test-windows.sh" "$@"
build=${VORDEX_BUILD_DIR:-$root/build}

fbdir=$(mktemp -d /tmp/vordex-fb-XXXXXX)
cleanup() {
  "$root/scripts/fbserver.sh" stop "$fbdir" || true
  rm -rf "$fbdir"
}
trap cleanup EXIT
eval "$("$root/scripts/fbserver.sh" start "$fbdir")"

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
