#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${VORDEX_BUILD_DIR:-$root/build}/src/app/vordex" "$@"
