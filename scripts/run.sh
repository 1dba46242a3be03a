#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on a demo installation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=${VORDEX_DEMO_DIR:-$root/.demo}
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  cat <<HELP
Usage: scripts/run.sh [tool arguments...]

Installs what is missing (apt-get, as root or through sudo), builds into build/,
starts a private Firebird server on a free loopback port, and creates (once) a demo
installation in $demo:
  ZOLT_8/       the program folder: the tool, ZOLT.INI and vordex.conf
  db/           ARQ<year>/ZOLT<year>.FDB (with PARAMPATRI), TABDEF/TABDEF.FDB,
                FOTOS/ZOLTFOTOS.FDB
  firebird/     the private server's root (made anew on each start)
Then it starts the tool from the program folder. "Testar Conexão" succeeds on each
of the three base tabs. Closing the tool stops the demo server. Ctrl-C (SIGINT),
SIGTERM or SIGHUP (the terminal closed) ends the tool as its close box does,
whatever window or run is open (the
settings are saved as at any close; a connection test under way is cancelled), then
stops the server.
Set VORDEX_DEMO_DIR to place the demo elsewhere; delete the folder to start afresh.
Tool arguments: "1" starts the connection test once the window is loaded.
HELP
  exit 0
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/scripts/demo.sh" "${VORDEX_BUILD_DIR:-$root/build}" "$@"
