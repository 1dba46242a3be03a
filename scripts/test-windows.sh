#!/usr/bin/env bash
# Builds Vordex for 64-bit Windows (mingw-w64, into build-win/ or
# $VORDEX_WIN_BUILD_DIR): the window with a Qt built for Windows from Debian's
# source (scripts/winqt.sh, cached outside the checkout), the command line, and
# the tests; makes the zip a user installs (cpack); and runs the tests under
# Wine through CTest, the walk-through of the unpacked zip among them. The
# tests that need a server reach private Firebird 3 and Firebird 4 servers
# started here (scripts/testservers.sh: VORDEX_TEST_FB_*, VORDEX_TEST_FB4_* and
# the pair apart)
# through Firebird's client library built for Windows (scripts/winfbclient.sh,
# cached outside the checkout). Wine gets a
# private prefix and private XDG folders (its recycle bin and desktop files go
# there), made here and removed at the end, after stopping that prefix's
# wineserver; the servers are stopped by their process ids. Arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORDEX_WIN_BUILD_DIR:-$root/build-win}
# shellcheck source=compiler-cache.sh
. "$root/scripts/compiler-cache.sh"

qt=$("$root/scripts/winqt.sh" | tail -n1)
fbclient=$("$root/scripts/winfbclient.sh" | tail -n1)
toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
# A build folder made with another toolchain (another Qt) starts anew.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -q "^CMAKE_TOOLCHAIN_FILE:[A-Z]*=$toolchain\$" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
# Qt's toolchain file finds its Windows Qt and the host's tools (moc, uic,
# rcc); it loads the project's own toolchain file for the compilers. The
# project's warnings fail this build too.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache_args[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVORDEX_BUILD_GUI=ON \
  -DVORDEX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "test-windows: built $build/bin/vordex.exe and vordex-cli.exe"
(cd "$build" && cpack -G ZIP >/dev/null)
echo "test-windows: made $(ls "$build"/Vordex-*-win64.zip)"

# shellcheck source=wineprefix.sh
. "$root/scripts/wineprefix.sh"
winetmp=$(mktemp -d /tmp/vordex-wine-XXXXXX)
# shellcheck source=testservers.sh
. "$root/scripts/testservers.sh"
cleanup() {
  [ -z "${WINEPREFIX:-}" ] || wine_stop_prefix
  test_servers_stop "$winetmp"
  rm -rf "$winetmp"
}
trap cleanup EXIT
# Servers of this run's own, Firebird 3 and Firebird 4 (and the pair apart),
# started before the private prefix moves the cache folders (the Firebird 4
# root is cached in the user's own); the Windows programs load the Windows
# client, named as a Windows path (Wine's drive Z: is the root folder).
for v in $(compgen -e | grep '^VORDEX_TEST_FB' || true); do unset "$v"; done
test_servers_start "$winetmp"
wine_private_prefix "$winetmp"
VORDEX_TEST_FB_CLIENT=$(windows_path "$fbclient/fbclient.dll")
export VORDEX_TEST_FB_CLIENT
# The installed client of a Windows machine: found by the loader's search (as
# libfbclient.so.2 is on Linux), for the helper that takes the client by name.
WINEPATH=$(windows_path "$fbclient")
export WINEPATH
for v in FB4 FBAPART FB4APART; do export "VORDEX_TEST_${v}_CLIENT=$VORDEX_TEST_FB_CLIENT"; done

"$wine" wineboot --init >/dev/null 2>&1
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
