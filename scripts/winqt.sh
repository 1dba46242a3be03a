#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64) from Debian's own qt6-base source,
# into a cache outside the checkout, and prints the install prefix on its last
# line. A prefix already built with the same Qt version, options and toolchain
# is reused as it is.
#   scripts/winqt.sh            build or reuse; prints the prefix
#   scripts/winqt.sh --key      prints only the cache key
# The cache folder is $VORDEX_CACHE, or ~/.cache/vordex. The source comes
# through a private apt configuration (scripts/debsource.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qt_version=6.4.2
qt_source_package=qt6-base
cache=${VORDEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vordex}
toolchain=$root/cmake/mingw-w64.cmake

# Features: the windows, offscreen and minimal platform plugins, Widgets, Qt
# Test and the Windows styles; everything the tool does not use is off.
# tabletevent: Debian's tarball has no Wintab header. opengl and direct2d stay
# on: the windows plugin of 6.4.2 needs both to compile and link. FreeType
# stays on: the offscreen plugin draws text through it on Windows.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_testlib=ON -DFEATURE_widgets=ON
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_movie=OFF
  -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_wizard=OFF
  -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_lcdnumber=OFF
  -DFEATURE_dial=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_splashscreen=OFF
  -DFEATURE_undocommand=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
)

# The key: Qt's version, the options, the toolchain's settings (not its
# comments) and the recipe, raised when the steps below change what is built.
recipe=1
key=$( { echo "$qt_version $recipe"; printf '%s\n' "${qt_options[@]}"; grep -v '^[[:space:]]*#' "$toolchain"; } \
  | sha256sum | cut -c1-12)
if [ "${1:-}" = "--key" ]; then
  echo "$key"
  exit 0
fi
prefix=$cache/qt-$qt_version-mingw64-$key
stamp=$prefix/.vordex-complete
if [ -f "$stamp" ]; then
  echo "winqt: reusing Qt $qt_version for Windows in $prefix" >&2
  echo "$prefix"
  exit 0
fi

echo "winqt: building Qt $qt_version for Windows into $prefix (about an hour on 2 cores)" >&2
start=$SECONDS
work=$cache/qt-build-$key
mkdir -p "$work"

# Source, through a private apt configuration.
srcdir=$work/src
# shellcheck source=debsource.sh
. "$root/scripts/debsource.sh"
debian_source "$work" "$qt_source_package" "$qt_version" "$srcdir"

# Qt's own build links its DLLs to the compiler's runtime DLLs, as the
# project's Windows programs do; the toolchain file is copied beside the
# prefix, because Qt's installed toolchain refers to it by path.
mkdir -p "$prefix"
cp "$toolchain" "$cache/qt-$qt_version-mingw64-$key.toolchain.cmake"
cmake -S "$srcdir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$cache/qt-$qt_version-mingw64-$key.toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" >"$work/configure.log" 2>&1 \
  || { tail -n 40 "$work/configure.log" >&2; echo "winqt: configure failed, log in $work/configure.log" >&2; exit 1; }
# Progress every 100 steps; the whole output goes to build.log.
set +e
cmake --build "$work/build" -j"$(nproc)" 2>&1 | tee "$work/build.log" \
  | awk '/^\[[0-9]+\/[0-9]+\]/ { n++; if (n % 100 == 0) { print "winqt: " $1; fflush() } }' >&2
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  grep -B2 -A12 -m3 'FAILED\|error:' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
  echo "winqt: build failed, log in $work/build.log (a new run goes on from there)" >&2
  exit 1
fi
cmake --install "$work/build" --strip >"$work/install.log" 2>&1 \
  || { tail -n 20 "$work/install.log" >&2; exit 1; }
touch "$stamp"
rm -rf "$work"
echo "winqt: Qt $qt_version for Windows built in $(( (SECONDS - start) / 60 )) min" >&2
echo "$prefix"
