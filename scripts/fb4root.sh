#!/usr/bin/env bash
# Makes a Debian root folder (debootstrap, minbase) holding Debian's Firebird 4
# server and tools, into a cache outside the checkout, and prints its path on
# its last line. Debian 12 has no Firebird 4, and the newer suite's binaries
# need that suite's C library, so scripts/fbserver.sh runs them from this
# folder through chroot. A folder already made with the same suite, package
# version and recipe is reused as it is; one cut short is made again.
#   scripts/fb4root.sh          make or reuse; prints the folder
#   scripts/fb4root.sh --key    prints only the cache key
# The cache folder is $VORDEX_CACHE, or ~/.cache/vordex. Needs root (debootstrap
# and chroot); installs debootstrap when it is missing. The packages come from
# the machine's own Debian mirror, checked by apt against the archive's keys.
# The folder is only read afterwards: each server writes to a layer of its own.
set -euo pipefail
suite=trixie
fb_version=4.0.5.3140.ds6-17+deb13u1
packages=(firebird4.0-server firebird4.0-utils)
cache=${VORDEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vordex}

# Raised when the steps below change what the folder holds.
recipe=1
key=$(printf '%s\n' "$suite" "$fb_version" "$recipe" "${packages[@]}" | sha256sum | cut -c1-12)
if [ "${1:-}" = "--key" ]; then
  echo "$key"
  exit 0
fi

say() { echo "fb4root: $*" >&2; }
die() { say "$*"; exit 1; }

dest=$cache/fb4-$suite-$key
stamp=$dest/.vordex-complete
mkdir -p "$cache"

# One maker at a time: a second run waits here, then finds the folder made.
exec 9>"$dest.lock"
flock 9

if [ -f "$stamp" ]; then
  say "reusing Firebird 4 root $dest"
  echo "$dest"
  exit 0
fi

[ "$(id -u)" = 0 ] || die "needs root (debootstrap, chroot)"
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  apt-get install -y -q debootstrap >&2 || die "could not install debootstrap"
fi

# The machine's own Debian mirror (the archive, not its security suite).
mirror=$(
  { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{ print $2 }'
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
      /etc/apt/sources.list 2>/dev/null; } |
    grep '/debian/\?$' | grep -v security | head -n1
) || true
[ -n "$mirror" ] || die "no Debian mirror in the machine's apt sources"

say "making a $suite root with Firebird $fb_version in $dest (about 2 minutes)"
start=$SECONDS
work=$dest.partial
rm -rf "$work" "$dest"
debootstrap --variant=minbase "$suite" "$work" "$mirror" >"$cache/fb4-$suite-$key.log" 2>&1 ||
  { tail -n 20 "$cache/fb4-$suite-$key.log" >&2; die "debootstrap failed, log in $cache/fb4-$suite-$key.log"; }

# Packages start no service inside the folder.
printf '#!/bin/sh\nexit 101\n' >"$work/usr/sbin/policy-rc.d"
chmod 755 "$work/usr/sbin/policy-rc.d"

# /proc is mounted in a mount namespace of the install's own: it goes with it,
# whatever ends the install.
pkgs=()
for p in "${packages[@]}"; do pkgs+=("$p=$fb_version"); done
# shellcheck disable=SC2016
unshare -m --propagation private -- sh -c '
  mount -t proc proc "$1/proc" || exit 1
  shift
  exec chroot "$0" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "$@"' "$work" "$work" "${pkgs[@]}" \
  >>"$cache/fb4-$suite-$key.log" 2>&1 ||
  { tail -n 20 "$cache/fb4-$suite-$key.log" >&2; die "installing Firebird failed, log in $cache/fb4-$suite-$key.log"; }
chroot "$work" apt-get clean >&2
rm -rf "$work/var/lib/apt/lists/"*
[ -x "$work/usr/sbin/firebird" ] || die "no /usr/sbin/firebird in $work"

touch "$work/.vordex-complete"
mv "$work" "$dest"
rm -f "$cache/fb4-$suite-$key.log"
say "made in $((SECONDS - start)) s"
echo "$dest"
