#!/usr/bin/env bash
# Installs what is missing, checks the C++ files' format (scripts/format-check.sh),
# builds, makes the .deb, builds for Windows and runs the Windows build's tests
# under Wine (scripts/test-windows.sh), starts private Firebird 3 and Firebird 4
# servers on free loopback ports, runs every test, and stops the servers (also
# on failure).
#   scripts/test.sh [--sanitize | --tsan] [ctest arguments...]
# --sanitize builds into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the native tests there (no Windows build).
# --tsan builds into build-tsan/ with ThreadSanitizer, without the window (Qt
# is not instrumented), and runs the tests of the command line, the connection
# test and the database layer there (no Windows build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The project's warnings fail the build here.
export VORDEX_CMAKE_ARGS="${VORDEX_CMAKE_ARGS:-} -DVORDEX_WERROR=ON"
sanitize=
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
  export VORDEX_BUILD_DIR=${VORDEX_BUILD_DIR:-$root/build-asan}
  export VORDEX_CMAKE_ARGS="${VORDEX_CMAKE_ARGS:-} -DVORDEX_SANITIZE=ON"
  # Leaks of system libraries the tests load are listed in lsan.supp; the
  # project's own are never suppressed.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--tsan" ]; then
  sanitize=thread
  shift
  export VORDEX_BUILD_DIR=${VORDEX_BUILD_DIR:-$root/build-tsan}
  export VORDEX_CMAKE_ARGS="${VORDEX_CMAKE_ARGS:-} -DVORDEX_TSAN=ON -DVORDEX_BUILD_GUI=OFF"
  # Races inside libraries that are not ours are listed in tsan.supp, each
  # with its reason; the project's own are never suppressed.
  export TSAN_OPTIONS="suppressions=$root/tests/sanitizer/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
  # The tests whose code runs on several threads at once (check and diagnose,
  # the connection test, the database layer's relays), unless told otherwise.
  [ $# -gt 0 ] || set -- -L '^test_(cli_server|cli_station|conntest_server|db_server|db_silence|errors_boxes)$'
fi
"$root/scripts/setup.sh"
# Every C++ file as clang-format writes it, before anything is built.
"$root/scripts/format-check.sh"
"$root/scripts/build.sh"
build=${VORDEX_BUILD_DIR:-$root/build}
if [ -z "$sanitize" ]; then
  # The .deb a user installs.
  (cd "$build" && cpack -G DEB >/dev/null)
  echo "test: made $(ls "$build"/vordex_*.deb)"
  # Vordex built for Windows (Qt for Windows built or reused), its tests under
  # Wine, and the zip a user installs, walked through.
  "$root/scripts/test-windows.sh" "$@"
fi

# shellcheck source=testservers.sh
. "$root/scripts/testservers.sh"
fbdir=$(mktemp -d /tmp/vordex-fb-XXXXXX)
cleanup() {
  test_servers_stop "$fbdir"
  rm -rf "$fbdir"
}
trap cleanup EXIT
test_servers_start "$fbdir"

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
