#!/usr/bin/env bash
# The Windows zip as made by cpack from this build: unpacked, every program and
# DLL in it must be stripped (stripping it once more leaves its size as it is;
# only the header's time stamp changes).
#   zip_test.sh BUILD_DIR VERSION STRIP
set -euo pipefail
build=$1 version=$2 strip=$3
tmp=$(mktemp -d /tmp/vordex-zip-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "zip_test: $*" >&2; exit 1; }

cpack -G ZIP -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
zip=$tmp/pkg/Vordex-$version-win64.zip
[ -f "$zip" ] || fail "no $zip"
(cd "$tmp" && cmake -E tar xf "$zip")
app=$tmp/Vordex-$version-win64
[ -d "$app" ] || fail "the zip has no folder Vordex-$version-win64"
echo "zip_test: $(basename "$zip"): $(stat -c %s "$zip") bytes, unpacked $(du -sb "$app" | cut -f1) bytes"

checked=0 unstripped=
while IFS= read -r -d '' f; do
  "$strip" -o "$tmp/again" "$f" || fail "$strip could not read ${f#"$app"/}"
  if [ "$(stat -c %s "$f")" -ne "$(stat -c %s "$tmp/again")" ]; then
    unstripped+="  ${f#"$app"/} ($(stat -c %s "$f") bytes, $(stat -c %s "$tmp/again") stripped)"$'\n'
  fi
  checked=$((checked + 1))
done < <(find "$app" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ "$checked" -gt 0 ] || fail "the zip holds no program"
[ -z "$unstripped" ] || fail "not stripped:"$'\n'"$unstripped"
echo "zip_test: all $checked programs and DLLs are stripped"
