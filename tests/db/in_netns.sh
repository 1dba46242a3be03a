#!/usr/bin/env bash
# Runs a test program inside a private network namespace in which a private
# Firebird server listens on Firebird's own port, 3050, and on nothing else.
#   in_netns.sh FBSERVER_SH PROGRAM [ARGS...]
# Needs root; elsewhere it exits 77, which CTest reports as skipped.
set -euo pipefail
fbserver=$1
shift
if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
  echo "skipped: a private network namespace needs root (unshare -n)"
  exit 77
fi
exec unshare -n bash -c '
  set -euo pipefail
  fbserver=$1
  shift
  ip link set lo up
  dir=$(mktemp -d /tmp/vordex-netns-XXXXXX)
  trap "\"$fbserver\" stop \"$dir\" >/dev/null 2>&1 || true; rm -rf \"$dir\"" EXIT
  eval "$(FBSERVER_PORT=3050 "$fbserver" start "$dir")"
  export VORDEX_TEST_FB_NETNS=1
  "$@"
' in_netns "$fbserver" "$@"
