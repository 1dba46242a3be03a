#!/usr/bin/env bash
# Ctrl-C through the demo script during a clean-up run: the tool ends with its
# exit save, then the demo's Firebird server stops, and nothing is left running.
# The tool is the ending test's child in its state "cleanup" (only clicks reach
# a clean-up run in the real program). Usage: demo_ctrlc_test.sh TEST_PROGRAM
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
child=$1
limit=60 # seconds, generous: the tool ends in moments

demo=$(mktemp -d /tmp/vordex-demo-test-XXXXXX)
build=$(mktemp -d /tmp/vordex-demo-build-XXXXXX)
script=
cleanup() {
  # Whatever a failed run left: the script's group, then the demo's server.
  [ -n "$script" ] && kill -KILL -- "-$script" 2>/dev/null || true
  "$root/scripts/fbserver.sh" stop "$demo/firebird" >/dev/null 2>&1 || true
  rm -rf "$demo" "$build"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$demo/log" >&2 || true; exit 1; }

# The demo copies the tool from BUILD/src/app; this one runs the child in the
# program folder, with a profile whose system folder survives the deletion.
mkdir -p "$build/src/app"
cat >"$build/src/app/vordex" <<EOF
#!/bin/sh
mkdir -p "\$PWD/perfis/u0/.config/Tavrosel/ZOLT_8" "\$PWD/perfis/joao/.config"
USERNAME=joao APPDATA="\$PWD/perfis/joao/.config" QT_QPA_PLATFORM=offscreen \\
  exec "$child" --program cleanup "\$PWD/"
EOF
chmod +x "$build/src/app/vordex"

# A group of its own, as a terminal's foreground job: Ctrl-C signals it whole.
VORDEX_DEMO_DIR=$demo setsid bash "$root/scripts/demo.sh" "$build" >"$demo/log" 2>&1 &
script=$!
prog=$demo/ZOLT_8
for _ in $(seq 1 1200); do
  [ -s "$prog/ready" ] && break
  kill -0 "$script" 2>/dev/null || fail "the demo ended before the clean-up ran"
  sleep 0.1
done
[ -s "$prog/ready" ] || fail "the clean-up run did not start"
server=$(cat "$demo/firebird/firebird.pid")
kill -0 "$server" 2>/dev/null || fail "the demo's server is not running"

kill -INT -- "-$script"
for _ in $(seq 1 $((limit * 10))); do
  kill -0 "$script" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$script" 2>/dev/null && fail "the demo did not end within $limit s of Ctrl-C"
left=$(ps -o pid=,comm= --sid "$script" || true)
[ -z "$left" ] || fail "left running in the demo's session: $left"
script=
# An ended server that the system has not reaped yet counts as ended.
state=$(awk '{ print $3 }' "/proc/$server/stat" 2>/dev/null || true)
[ -n "$state" ] && [ "$state" != Z ] && fail "the demo's server (pid $server) still runs"

# The exit save: the server the user typed, in ZOLT.INI and system.ini.
typed=$(cat "$prog/ready")
for ini in ZOLT.INI system.ini; do
  tr -d '\r' <"$prog/$ini" | grep -qxF "Servidor=$typed" || fail "$ini lacks Servidor=$typed"
done
echo "PASS: Ctrl-C ended the tool with its exit save, then the server"
