#!/usr/bin/env bash
# Installs what building, testing and running Vordex needs on Debian 12, when missing.
# Runs apt-get as root, or through sudo for another user.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache clang-format
  qt6-base-dev qt6-translations-l10n libgl-dev libfontconfig-dev fonts-wine
  libgtest-dev libgmock-dev
  firebird-dev firebird3.0-server firebird3.0-utils
  libcli11-dev nlohmann-json3-dev
  nftables iproute2 socat
  g++-mingw-w64-x86-64-posix googletest wine64
  dpkg-dev xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}"
