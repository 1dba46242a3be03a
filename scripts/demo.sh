#!/usr/bin/env bash
# Demo installation: a private Firebird server on a loopback port, the three
# bases of the ERP, and a program folder holding the tool, ZOLT.INI and
# vordex.conf. Starts the tool from that folder and stops the server when the
# tool closes. Usage: scripts/demo.sh BUILD_DIR [tool arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
demo=${VORDEX_DEMO_DIR:-$root/.demo}
prog=$demo/ZOLT_8
db=$demo/db
fb=$demo/firebird
year=$(date +%Y)

mkdir -p "$prog" "$db/ARQ$year" "$db/TABDEF" "$db/FOTOS"
rm -rf "$fb"
mkdir -p "$fb"
stop_server() { "$root/scripts/fbserver.sh" stop "$fb" >/dev/null 2>&1 || true; }
trap stop_server EXIT
# Ctrl-C, a TERM or a HUP (the terminal closed): the tool is asked to close as
# by its close box (it catches all three), then this script ends and the EXIT
# trap stops the server.
tool=
finish() {
  if [ -n "$tool" ]; then
    kill -TERM "$tool" 2>/dev/null || true
    wait "$tool" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'finish 130' INT
trap 'finish 143' TERM
trap 'finish 129' HUP
eval "$("$root/scripts/fbserver.sh" start "$fb")"
port=$VORDEX_TEST_FB_PORT
admin=$VORDEX_TEST_FB_ADMIN_PASSWORD
server="127.0.0.1/$port"

# Runs SQL as SYSDBA against the private server; the password goes through the
# environment, never on a command line.
isql() { ISC_USER=SYSDBA ISC_PASSWORD=$admin isql-fb -q "$@"; }

create_base() { # path [extra SQL]
  [ -f "$1" ] && return 0
  printf "create database '%s:%s' page_size 8192 default character set WIN1252;\n%s\ncommit;\n" \
    "$server" "$1" "${2:-}" | isql >/dev/null
}
create_base "$db/ARQ$year/ZOLT$year.FDB" \
  "create table PARAMPATRI (ID integer not null primary key, FOTOS char(1)); insert into PARAMPATRI values (1, 'S'); grant select on PARAMPATRI to IZHXKEZ3;"
create_base "$db/TABDEF/TABDEF.FDB"
create_base "$db/FOTOS/ZOLTFOTOS.FDB"
# Where the photos set-up of the first test places the photos base.
create_base "$db/ARQ$year/ZOLT${year}F.FDB"

cp -f "$build/src/app/vordex" "$prog/vordex"

# The tool's own secrets: the application account's password is made once.
appfile=$demo/app-password
[ -s "$appfile" ] || (umask 077; head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$appfile")
(umask 077; printf '[Vordex]\r\nAppPassword=%s\r\nAdminPassword=%s\r\nMakerDomain=\r\nSupportName=Suporte Vordex\r\nSupportEmail=suporte@example.invalid\r\n' \
  "$(cat "$appfile")" "$admin" >"$prog/vordex.conf")

ini=$prog/ZOLT.INI
if [ ! -f "$ini" ]; then
  printf '%s\r\n' "[ZOLT]" "Ano=$year" "SO_Servidor=LINUX" "Tipo=SERVIDOR" \
    "Servidor=$server" "ServidorTABDEF=$server" "ServidorFOTOS=$server" \
    "Caminho_Base_Dados=$db/" "Caminho_Base_Dados_TABDEF=$db/" "Caminho_Base_Fotos=$db/" \
    "Diretorio_Servidor=$db/" "Diretorio_Servidor_TABDEF=$db/" "Diretorio_Servidor_FOTOS=$db/" \
    "DLL=$VORDEX_TEST_FB_CLIENT" "TERMINAL_SERVICES=N" "[COFIG]" "CAMEXE=$prog/" >"$ini"
else
  # The server's port is new on every start: point the saved servers at it.
  sed -i -E "s#^(Servidor|ServidorTABDEF|ServidorFOTOS)=127\.0\.0\.1/[0-9]+#\1=$server#I" "$ini"
fi

echo "Demo installation: $prog (Firebird on $server, bases under $db)" >&2
cd "$prog"
# In the background, so that a signal reaches the traps at once.
"$prog/vordex" "$@" &
tool=$!
status=0
wait "$tool" || status=$?
tool=
exit "$status"
