#!/usr/bin/env bash
# Builds Firebird's client library for 64-bit Windows (fbclient.dll, mingw-w64)
# from Debian's own firebird3.0 source, into a cache outside the checkout, and
# prints the folder that holds it on its last line. The folder also holds the
# compiler's runtime DLLs that fbclient.dll loads. It serves the Windows tests
# and the walk-through only: the zip ships no client library.
#   scripts/winfbclient.sh            build or reuse; prints the folder
#   scripts/winfbclient.sh --key      prints only the cache key
# The cache folder is $VORDEX_CACHE, or ~/.cache/vordex. A folder already built
# with the same version, recipe and toolchain is reused as it is; a build that
# was cut goes on from its last finished step. One build at a time per key
# (a second caller waits for the first).
#
# The recipe: a native build of the same tree makes the build's own tools
# (the parser generator's output, gpre_boot and its outputs, the interface
# headers); the cross build takes them through NATIVE_BUILD_DIR and builds the
# client library (target yvalve) alone. Debian's repack of the tree lacks
# libtommath (taken from Debian's own libtommath source) and the configure
# header template (made here by autoheader). The small mends of the tree are
# the patches in scripts/winfbclient/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fb_version=3.0.11
fb_source_package=firebird3.0
# Of Debian's patches of the tree, its security fix alone (the others are for
# Debian's own POSIX build).
fb_debian_patches=(0001-Fix-for-GHSA-7qp6-hqxj-pjjp-ZDI-CAN-26486.patch)
tommath_version=1.2.0
tommath_source_package=libtommath
cache=${VORDEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vordex}
toolchain=$root/cmake/mingw-w64.cmake
patches=$root/scripts/winfbclient

say() { echo "winfbclient: $*" >&2; }
die() { say "$*"; exit 1; }

# gcc 12 needs the older dialect (the code's throw() specifications) and the
# null-pointer checks the code relies on.
native_options=(
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_C_FLAGS=-fno-delete-null-pointer-checks"
  "-DCMAKE_CXX_FLAGS=-std=gnu++11 -fno-delete-null-pointer-checks"
)
# Without DEV_BUILD (a version ending in "-dev"); MINGW for the code's own
# MinGW paths.
cross_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DFB_DEV_BUILD=OFF
  "-DCMAKE_C_FLAGS=-DMINGW -DWIN32_LEAN_AND_MEAN -fno-delete-null-pointer-checks"
  "-DCMAKE_CXX_FLAGS=-DMINGW -DWIN32_LEAN_AND_MEAN -fno-delete-null-pointer-checks"
)
# The native tools the cross build takes, in this order (parse alone first).
native_targets=(parse "gpre_boot UpdateCloopInterfaces src/yvalve/array.epp.boot.cpp src/yvalve/blob.epp.boot.cpp")
# Windows header names the code writes capitalised; mingw-w64's are lower case.
header_links=(Windows.h Winsock2.h WinSock2.h Ws2tcpip.h Wspiapi.h Security.h)

# The key: the versions, the options, the patches, the toolchain's settings
# (not its comments) and the recipe, raised when the steps below change what
# is built.
recipe=1
key=$( {
  echo "$fb_version $tommath_version $recipe ${fb_debian_patches[*]}"
  printf '%s\n' "${native_options[@]}" "${cross_options[@]}" "${native_targets[@]}" "${header_links[@]}"
  cat "$patches"/*.patch
  grep -v '^[[:space:]]*#' "$toolchain"
} | sha256sum | cut -c1-12)
if [ "${1:-}" = "--key" ]; then
  echo "$key"
  exit 0
fi
prefix=$cache/fbclient-$fb_version-mingw64-$key
stamp=$prefix/.vordex-complete
if [ -f "$stamp" ]; then
  say "reusing fbclient.dll $fb_version for Windows in $prefix"
  echo "$prefix"
  exit 0
fi

# What the build needs, installed when missing (as scripts/setup.sh does).
needs=(cmake ninja-build g++ dpkg-dev autoconf libicu-dev g++-mingw-w64-x86-64-posix)
missing=()
for p in "${needs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "need root (or sudo) to install: ${missing[*]}"
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

mkdir -p "$cache"
exec 9>"$cache/fbclient-$key.lock"
flock 9
if [ -f "$stamp" ]; then # built by the caller that held the lock
  say "reusing fbclient.dll $fb_version for Windows in $prefix"
  echo "$prefix"
  exit 0
fi

say "building fbclient.dll $fb_version for Windows into $prefix (about 5 minutes on 2 idle cores, longer beside other builds)"
start=$SECONDS
work=$cache/fbclient-build-$key
mkdir -p "$work"
jobs=$(nproc)

# Sources, through a private apt configuration.
# shellcheck source=debsource.sh
. "$root/scripts/debsource.sh"
debian_source "$work" "$fb_source_package" "$fb_version" "$work/firebird" "${fb_debian_patches[@]}"
debian_source "$work" "$tommath_source_package" "$tommath_version" "$work/libtommath"

# The tree as the recipe builds it: patched, with libtommath and the header
# template.
src=$work/firebird
if [ ! -f "$src/.vordex-prepared" ]; then
  for p in "$patches"/*.patch; do
    patch -d "$src" -p1 -s -N <"$p" || die "patch $(basename "$p") does not apply"
  done
  mkdir -p "$src/extern/libtommath"
  cp "$work/libtommath"/*.c "$work/libtommath"/*.h "$src/extern/libtommath/"
  touch "$src/.vordex-prepared"
fi

# autoheader writes the template of configure's header; CMake's
# configure_file wants #cmakedefine for the flags and @NAME@ for values.
(cd "$src" && autoheader) || die "autoheader failed"
strings='FB_[A-Z]*DIR|FB_PREFIX|FB_IPC_NAME|FB_LOGFILENAME|FB_SERVICE_NAME|SHRLIB_EXT|PACKAGE_[A-Z]*'
values='FB_SERVICE_PORT|FB_ALIGNMENT|FB_DOUBLE_ALIGN|CASE_SENSITIVITY'
numbers='SIZEOF_[A-Z_]*|_FILE_OFFSET_BITS'
sed -E \
  -e "s/^#undef ($strings)\$/#define \\1 \"@\\1@\"/" \
  -e "s/^#undef ($values)\$/#define \\1 @\\1@/" \
  -e "s/^#undef ($numbers)\$/#cmakedefine \\1 @\\1@/" \
  -e 's/^#undef GETTIMEOFDAY_RETURNS_TIMEZONE$/#define GETTIMEOFDAY_RETURNS_TIMEZONE 1/' \
  -e 's/^#undef ([A-Za-z_][A-Za-z0-9_]*)$/#cmakedefine \1 1/' \
  "$src/builds/make.new/config/config.h.in" >"$src/src/include/gen/autoconfig.h.in"

# Runs a build step, its output in LOG; on failure the log's errors are shown.
step() { # log command...
  local log=$1
  shift
  "$@" >"$log" 2>&1 && return 0
  grep -B2 -A12 -m3 'FAILED\|error:\|Error' "$log" >&2 || tail -n 40 "$log" >&2
  die "failed, log in $log (a new run goes on from there)"
}

# The native build of the build's own tools.
native=$work/native
if [ ! -f "$native/.vordex-complete" ]; then
  say "native tools"
  step "$work/native-configure.log" cmake -S "$src" -B "$native" -G Ninja "${native_options[@]}"
  for targets in "${native_targets[@]}"; do
    # shellcheck disable=SC2086 # a list of targets
    step "$work/native-build.log" cmake --build "$native" -j"$jobs" --target $targets
  done
  touch "$native/.vordex-complete"
fi

# The cross build of the client library.
cross=$work/cross
say "cross build of fbclient.dll"
mkdir -p "$work/include" "$work/icu" "$work/lib"
mingw_include=/usr/x86_64-w64-mingw32/include
for h in "${header_links[@]}"; do
  lower=$(echo "$h" | tr '[:upper:]' '[:lower:]')
  [ -f "$mingw_include/$lower" ] || die "$mingw_include/$lower missing"
  ln -sfn "$mingw_include/$lower" "$work/include/$h"
done
ln -sfn /usr/x86_64-w64-mingw32/lib/libws2_32.a "$work/lib/libWs2_32.a"
# ICU's headers only: the Windows code loads ICU at run time when it needs it.
ln -sfn /usr/include/unicode "$work/icu/unicode"
extra="-I$work/include -I$work/icu"
opts=()
for o in "${cross_options[@]}"; do
  case $o in
    -DCMAKE_C*_FLAGS=*) opts+=("$o $extra") ;;
    *) opts+=("$o") ;;
  esac
done
step "$work/cross-configure.log" cmake -S "$src" -B "$cross" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DNATIVE_BUILD_DIR="$native" \
  -DCMAKE_SHARED_LINKER_FLAGS="-L$work/lib" "${opts[@]}"
step "$work/cross-build.log" cmake --build "$cross" -j"$jobs" --target yvalve

dll=$(find "$cross" -name fbclient.dll -print -quit)
[ -n "$dll" ] || die "the build made no fbclient.dll"
rm -rf "$prefix"
mkdir -p "$prefix"
x86_64-w64-mingw32-strip -o "$prefix/fbclient.dll" "$dll"
# The compiler's runtime DLLs that it loads (and those that they load),
# stripped, beside it; the system's own DLLs are not the compiler's.
queue=("$prefix/fbclient.dll")
while [ ${#queue[@]} -gt 0 ]; do
  for d in $(x86_64-w64-mingw32-objdump -p "${queue[0]}" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    [ -f "$prefix/$d" ] && continue
    f=$(x86_64-w64-mingw32-g++-posix -print-file-name="$d")
    [ "$f" != "$d" ] || f=$(find /usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32 -name "$d" -print -quit)
    [ -n "$f" ] && [ -f "$f" ] || continue
    x86_64-w64-mingw32-strip -o "$prefix/$d" "$f"
    queue+=("$prefix/$d")
  done
  queue=("${queue[@]:1}")
done
touch "$stamp"
rm -rf "$work"
say "fbclient.dll $fb_version for Windows built in $(((SECONDS - start) / 60)) min"
echo "$prefix"
