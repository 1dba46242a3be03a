#!/usr/bin/env bash
# The Linux package as a user gets it: makes the .deb from this build, checks
# what it declares and holds, unpacks it and runs the command line from there.
#   deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
tmp=$(mktemp -d /tmp/vordex-deb-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb: $*" >&2; exit 1; }

cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/pkg/vordex_"$version"_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no vordex_${version}_*.deb"
echo "deb: $(basename "$deb")"
dpkg-deb -f "$deb" | sed "s/^/  /"

depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6gui6 libqt6core6 libfbclient2; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$need\b" || fail "Depends lacks $need: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"

files=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for f in ./usr/bin/vordex ./usr/bin/vordex-cli; do
  printf '%s\n' "$files" | grep -qx "$f" || fail "the package lacks $f"
done
if printf '%s\n' "$files" | grep -Ei 'test|gtest|gmock|\.a$|include/'; then
  fail "the package holds files of the build (above)"
fi

dpkg-deb -x "$deb" "$tmp/root"
"$tmp/root/usr/bin/vordex-cli" --help >"$tmp/help.txt" || fail "vordex-cli --help failed"
grep -q 'check' "$tmp/help.txt" || fail "vordex-cli --help lists no check command"
echo "deb: vordex-cli --help runs from the unpacked package"
