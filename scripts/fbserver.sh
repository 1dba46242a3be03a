#!/usr/bin/env bash
# Private Firebird server on a free loopback port, for tests and demos.
#
#   fbserver.sh start DIR   root folder in DIR, server started, test bases created;
#                           prints only `export NAME=value` lines on stdout;
#                           FBSERVER_PORT=N asks for that port (else a free one);
#                           FBSERVER_CONF / FBSERVER_DATABASES: lines added to the
#                           server's firebird.conf / databases.conf before it starts;
#                           FBSERVER_BASES=none: no test bases, no relay (a server
#                           for one case, whose settings may refuse SYSDBA's login)
#                           FBSERVER_USER=NAME: run as root, the server runs as
#                           that account, as a service account runs (its root
#                           and data folders are given to it; needs setpriv)
#                           FBSERVER_SECURITY_SQL: statements run in the new
#                           security database after SYSDBA is made (accounts of
#                           another user manager, for example)
#                           FBSERVER_VERSION=4: a Firebird 4 server (3 by
#                           default), run as root from the Debian root folder
#                           of scripts/fb4root.sh (made or reused) through
#                           chroot, in a mount namespace of its own: the folder
#                           under a layer of this server's own (nothing is
#                           written into the shared folder), /proc, and this
#                           machine's /tmp and DIR at their own paths, so that
#                           paths mean the same to the server as to the tests;
#                           the mounts end with the server. The client side
#                           (VORDEX_TEST_FB_CLIENT, _ROOT) stays Firebird 3's.
#   fbserver.sh stop DIR    stops the server started in DIR by its process id
#                           (TERM, wait, KILL); safe to call twice
#
# Progress and diagnostics go to stderr. The SYSDBA password is random per run and
# is set in the root's own security database before the server starts.
set -euo pipefail

fb_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb_etc=/etc/firebird/3.0
fb_server=/usr/sbin/firebird
fb_client=/usr/lib/x86_64-linux-gnu/libfbclient.so.2
here=$(cd "$(dirname "$0")" && pwd)
server_version=${FBSERVER_VERSION:-3}
# Inside the Firebird 4 root folder.
fb4_etc=/etc/firebird/4.0
fb4_path=/usr/sbin:/usr/bin:/sbin:/bin

say() { echo "fbserver: $*" >&2; }
die() { say "$*"; exit 1; }

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local p i
  for i in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    port_answers "$p" || { echo "$p"; return 0; }
  done
  return 1
}

# The Firebird 3 client's own folder (FIREBIRD of the tests' client): its
# settings, plugins and messages.
make_client_root() {
  local root=$1
  mkdir -p "$root/lock" "$root/tmp" "$root/data"
  cp "$fb_etc/firebird.conf" "$fb_etc/plugins.conf" "$fb_etc/databases.conf" "$root/"
  ln -sfn "$fb_lib/plugins" "$root/plugins"
  ln -sfn "$fb_lib/lib" "$root/lib"
  ln -sfn "$fb_lib/firebird.msg" "$root/firebird.msg"
  # Copied, not linked: through a link the server does not find WIN1252.
  mkdir -p "$root/intl"
  cp "$fb_lib/intl/libfbintl.so" "$root/intl/"
  cp -L "$fb_etc/fbintl.conf" "$root/intl/fbintl.conf"
}

make_root() {
  local root=$1 port=$2 pw=$3
  make_client_root "$root"
  cat >>"$root/firebird.conf" <<EOF

# Private test server
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
IpcName = vordex_fb_$port
EOF
  if [ -n "${FBSERVER_CONF:-}" ]; then
    printf '\n# Added for this server\n%s\n' "$FBSERVER_CONF" >>"$root/firebird.conf"
  fi
  if [ -n "${FBSERVER_DATABASES:-}" ]; then
    printf '\n%s\n' "$FBSERVER_DATABASES" >>"$root/databases.conf"
  fi
  # A security database of its own, made new with SYSDBA alone (never a copy of
  # the machine's, which may hold accounts of its own), through the embedded
  # engine before the server runs.
  printf "create database '%s' user 'SYSDBA';\ncreate user SYSDBA password '%s' using plugin Srp;\ncommit;\n%s\ncommit;\n" \
    "$root/security3.fdb" "$pw" "${FBSERVER_SECURITY_SQL:-}" |
    FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root/tmp \
      isql-fb -user SYSDBA -q >&2 ||
    die "could not make the security database"
}

# Starts the server, its pid in PIDFILE at once (so that a stop finds it even
# while it starts), and waits until the port answers.
start_server() {
  local root=$1 port=$2 pidfile=$3
  local -a run=("$fb_server")
  if [ -n "${FBSERVER_USER:-}" ]; then
    local dir
    dir=$(dirname "$root")
    mkdir -p "$dir/fbdata"
    chmod a+x "$dir" # the account reaches its folders through this one
    chown -R "$FBSERVER_USER": "$root" "$dir/fbdata"
    run=(setpriv --reuid="$FBSERVER_USER" --regid="$(id -g "$FBSERVER_USER")" --init-groups
         -- "$fb_server")
  fi
  if [ "$server_version" = 4 ]; then
    setsid unshare -m --propagation private -- bash -c "$fb4_view" fb4 \
      "$fb4root" "$root/fb4" "$(dirname "$root")" "$fb4_path" \
      "${fb4_locale[@]}" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" /usr/sbin/firebird \
      </dev/null >"$root/server.log" 2>&1 &
  else
    FIREBIRD=$root FIREBIRD_LOCK=$root/lock FIREBIRD_TMP=$root/tmp \
      setsid "${run[@]}" </dev/null >"$root/server.log" 2>&1 &
  fi
  echo $! >"$pidfile"
  local pid=$! i
  for i in $(seq 1 100); do
    if port_answers "$port"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || { cat "$root/server.log" >&2; return 1; }
    sleep 0.1
  done
  return 1
}

# Firebird 4: the server's own view of the root folder, made in a mount
# namespace of one process alone, which then becomes the command given (its pid
# stays), so the mounts end with it, however it ends. Arguments: the shared
# root folder, the server's layer, DIR, PATH, then the command and its
# arguments, run as `env -i PATH=... ARGS...` inside the view. The tests'
# temporary folder ($TMPDIR, else /tmp) is seen at its own path too.
# shellcheck disable=SC2016
fb4_view='
  set -e
  lower=$1 layer=$2 dir=$3 path=$4
  shift 4
  tmp=${TMPDIR:-/tmp}
  view=$layer/view
  mount -t overlay overlay -o "lowerdir=$lower,upperdir=$layer/upper,workdir=$layer/work" "$view"
  mount -t proc proc "$view/proc"
  for d in null zero random urandom; do
    [ -e "$view/dev/$d" ] || touch "$view/dev/$d"
    mount --bind "/dev/$d" "$view/dev/$d"
  done
  for p in /tmp "$tmp" "$dir"; do
    [ -d "$p" ] || continue
    mkdir -p "$view$p"
    mount --bind "$p" "$view$p"
  done
  exec chroot "$view" env -i PATH="$path" "$@"'

# Runs a command in the Firebird 4 server's view (see fb4_view) of ROOT.
fb4_run() { # root cmd...
  local root=$1
  shift
  unshare -m --propagation private -- bash -c "$fb4_view" fb4 \
    "$fb4root" "$root/fb4" "$(dirname "$root")" "$fb4_path" "$@"
}

# Firebird 4: the client's folder as for Firebird 3, and the server's layer
# over the shared root folder: its settings, and a security database made new
# with SYSDBA alone through the embedded engine before the server runs.
make_root4() {
  local root=$1 port=$2 pw=$3 layer=$1/fb4
  make_client_root "$root"
  # Names without a host reach this server through the client's loopback.
  printf '\n# Private test server\nRemoteServicePort = %s\n' "$port" >>"$root/firebird.conf"
  mkdir -p "$layer/upper$fb4_etc" "$layer/work" "$layer/view"
  cp "$fb4root$fb4_etc/databases.conf" "$layer/upper$fb4_etc/"
  # Debian's own settings of the port, address and security database go: ours
  # are the only ones.
  sed -e '/^[[:space:]]*\(RemoteServicePort\|RemoteBindAddress\|SecurityDatabase\|IpcName\)[[:space:]]*=/s/^/# /' \
    -e '/^[[:space:]]*include[[:space:]]/s/^/# /' \
    "$fb4root$fb4_etc/firebird.conf" >"$layer/upper$fb4_etc/firebird.conf"
  cat >>"$layer/upper$fb4_etc/firebird.conf" <<EOF

# Private test server
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security4.fdb
IpcName = vordex_fb4_$port
EOF
  if [ -n "${FBSERVER_CONF:-}" ]; then
    printf '\n# Added for this server\n%s\n' "$FBSERVER_CONF" >>"$layer/upper$fb4_etc/firebird.conf"
  fi
  if [ -n "${FBSERVER_DATABASES:-}" ]; then
    printf '\n%s\n' "$FBSERVER_DATABASES" >>"$layer/upper$fb4_etc/databases.conf"
  fi
  printf "create database '%s' user 'SYSDBA';\ncreate user SYSDBA password '%s' using plugin Srp;\ncommit;\n%s\ncommit;\n" \
    "$root/security4.fdb" "$pw" "${FBSERVER_SECURITY_SQL:-}" |
    fb4_run "$root" "${fb4_locale[@]}" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" \
      isql-fb -user SYSDBA -q >&2 ||
    die "could not make the security database"
}

# Runs SQL through the server as SYSDBA (password through the environment, not argv).
run_sql() {
  local pw=$1
  ISC_USER=SYSDBA ISC_PASSWORD=$pw isql-fb -q -b >&2
}

create_base() {
  local port=$1 pw=$2 path=$3 extra=${4:-}
  mkdir -p "$(dirname "$path")"
  run_sql "$pw" <<EOF
set names UTF8;
create database '127.0.0.1/$port:$path' page_size 8192 default character set WIN1252;
$extra
commit;
EOF
}

# Relay 127.0.0.2:PORT -> 127.0.0.1:PORT whose connections leave from
# 127.0.0.2; in its own process group, stopped by its id.
start_relay() {
  local dir=$1 port=$2 i
  command -v socat >/dev/null || { say "socat missing (install socat)"; return 1; }
  setsid socat "TCP-LISTEN:$port,bind=127.0.0.2,reuseaddr,fork" \
    "TCP:127.0.0.1:$port,bind=127.0.0.2" </dev/null >"$dir/relay.log" 2>&1 &
  echo $! >"$dir/relay.pid"
  for i in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.2/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

stop_relay() {
  local pidfile=$1/relay.pid pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  # setsid made the relay the leader of its own group: the group goes with it.
  [ -n "$pid" ] && kill -TERM -- "-$pid" 2>/dev/null || true
  rm -f "$pidfile"
}

cmd_start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/firebird.pid" ] && kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null; then
    die "a server started in $dir is still running (pid $(cat "$dir/firebird.pid"))"
  fi
  local root=$dir/fbroot data=$dir/fbdata
  local pw app_pw port
  pw=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
  # Password that every test run gives the system account IZHXKEZ3 on this server.
  app_pw=$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')
  [ -x "$fb_server" ] || die "$fb_server missing (install firebird3.0-server)"
  command -v isql-fb >/dev/null || die "isql-fb missing (install firebird3.0-utils)"
  [ -e "$fb_client" ] || die "$fb_client missing (install firebird3.0-server)"
  case "$server_version" in
    3) ;;
    4)
      [ -z "${FBSERVER_USER:-}" ] || die "FBSERVER_USER is for Firebird 3 servers only"
      # The overlay's options are separated by commas and colons.
      case "$dir" in *[,:]*) die "a folder for a Firebird 4 server holds no comma or colon: $dir" ;; esac
      fb4root=$("$here/fb4root.sh" | tail -n1) || die "no Firebird 4 root folder"
      # The caller's locale, as a Firebird 3 server has it: Firebird 4 converts
      # file names through it (in the C locale, a name with "ó" fails).
      fb4_locale=()
      local v
      for v in LANG LC_ALL LC_CTYPE; do
        [ -z "${!v:-}" ] || fb4_locale+=("$v=${!v}")
      done
      ;;
    *) die "FBSERVER_VERSION is 3 or 4, not $server_version" ;;
  esac

  # From here on, a failure or an interruption (Ctrl-C, TERM) stops what this
  # call started; the traps go once the bases are ready.
  started_dir=$dir
  trap 'cmd_stop "$started_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  local tries
  for tries in 1 2 3; do
    if [ -n "${FBSERVER_PORT:-}" ]; then
      port=$FBSERVER_PORT
      port_answers "$port" && die "port $port is taken"
    else
      port=$(free_port) || die "no free port"
    fi
    rm -rf "$root"
    mkdir -p "$root"
    if [ "$server_version" = 4 ]; then
      make_root4 "$root" "$port" "$pw"
    else
      make_root "$root" "$port" "$pw"
    fi
    # The pid file lives in DIR, as the stop command expects.
    if start_server "$root" "$port" "$dir/firebird.pid"; then
      break
    fi
    say "server did not start on port $port (attempt $tries)"
    cmd_stop "$dir"
    port=
  done
  [ -n "$port" ] || die "server did not start"
  say "server pid $(cat "$dir/firebird.pid") on 127.0.0.1/$port"

  if [ "${FBSERVER_BASES:-}" = none ]; then
    mkdir -p "$data"
    trap - EXIT INT TERM
    print_env
    return 0
  fi

  local dados=$data/ARQ2024/ZOLT2024.FDB tabdef=$data/TABDEF/TABDEF.FDB
  local fotos=$data/FOTOS/ZOLTFOTOS.FDB local_db=$data/LOCAL/LOCAL.FDB
  local parampatri="create table PARAMPATRI (ID integer not null primary key, FOTOS char(1), DESCRICAO varchar(60));
commit;
insert into PARAMPATRI (ID, FOTOS, DESCRICAO) values (1, 'S', 'Configuração');
grant select on PARAMPATRI to IZHXKEZ3;"
  # Session variables and log entries of the system's database (our own bodies).
  local logdb="create table LOG_ZOLT (ID integer generated by default as identity primary key,
  TEXTO varchar(2000), ACAO varchar(20), TABELA varchar(63), DB integer,
  USUARIO varchar(255), CONEXAO bigint);
set term ^;
create procedure SET_CONTEXTO (NOME varchar(80), VALOR varchar(255)) as
declare r integer;
begin
  r = rdb\$set_context('USER_SESSION', :NOME, :VALOR);
end^
create procedure ADDLOG (TEXTO varchar(2000), ACAO varchar(20), TABELA varchar(63), DB integer) as
begin
  insert into LOG_ZOLT (TEXTO, ACAO, TABELA, DB, USUARIO, CONEXAO) values (:TEXTO, :ACAO,
    :TABELA, :DB, rdb\$get_context('USER_SESSION', 'SESSION_USER'), current_connection);
end^
set term ;^
grant all on LOG_ZOLT to procedure ADDLOG;
grant execute on procedure SET_CONTEXTO to public;
grant execute on procedure ADDLOG to public;"
  # Never attached by the server after this script: tests copy it to make bases of their own.
  local clientes="create table CLIENTES (ID integer not null primary key, NOME varchar(60));
create index IX_CLIENTES_NOME on CLIENTES (NOME);
commit;
insert into CLIENTES select first 300 rdb\$relation_id, 'Cliente ' || rdb\$relation_id from rdb\$relations;
insert into CLIENTES values (1000, 'Conceição d''Ávila');"
  create_base "$port" "$pw" "$dados" "$parampatri
$logdb" || die "could not create $dados"
  create_base "$port" "$pw" "$tabdef" || die "could not create $tabdef"
  create_base "$port" "$pw" "$fotos" || die "could not create $fotos"
  # Where the first connection test's photos set-up places the photos base.
  local fotos_bk=$data/ARQ2024/ZOLT2024F.FDB
  create_base "$port" "$pw" "$fotos_bk" || die "could not create $fotos_bk"
  # Named without a host by the tests: reached through the local server, never the
  # embedded engine.
  create_base "$port" "$pw" "$local_db" "$parampatri" || die "could not create $local_db"
  local modelo=$data/MODELO/MODELO.FDB
  create_base "$port" "$pw" "$modelo" "$logdb
$clientes" || die "could not create $modelo"
  # The server also reachable on 127.0.0.2 (same port), so that tests make
  # attachments from another loopback address than 127.0.0.1.
  start_relay "$dir" "$port" || die "could not start the relay on 127.0.0.2"
  say "bases ready in $data"
  trap - EXIT INT TERM
  print_env
}

# The server's address, passwords and bases (none when it has none), for the
# caller's environment (variables of cmd_start).
print_env() {
  cat <<EOF
export VORDEX_TEST_FB_HOST=127.0.0.1
export VORDEX_TEST_FB_PORT=$port
export VORDEX_TEST_FB_ROOT=$root
export VORDEX_TEST_FB_LOCK=$root/lock
export VORDEX_TEST_FB_ADMIN_PASSWORD=$pw
export VORDEX_TEST_FB_APP_PASSWORD=$app_pw
export VORDEX_TEST_FB_CLIENT=$fb_client
export VORDEX_TEST_FB_DATA=$data
export VORDEX_TEST_FB_YEAR=2024
export VORDEX_TEST_FB_DB_DADOS=${dados:-}
export VORDEX_TEST_FB_DB_TABDEF=${tabdef:-}
export VORDEX_TEST_FB_DB_FOTOS=${fotos:-}
export VORDEX_TEST_FB_DB_FOTOS_BK=${fotos_bk:-}
export VORDEX_TEST_FB_DB_LOCAL=${local_db:-}
export VORDEX_TEST_FB_DB_MODELO=${modelo:-}
export VORDEX_TEST_FB_HOST2=127.0.0.2
EOF
}

# True while process PID runs (an ended one that its parent has not reaped yet
# counts as gone).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Waits up to N tenths of a second for process PID to end; false if it runs on.
wait_gone() { # pid tenths
  local i
  for i in $(seq 1 "$2"); do
    running "$1" || return 0
    sleep 0.1
  done
  ! running "$1"
}

cmd_stop() {
  local dir=$1 pidfile=$1/firebird.pid pid
  stop_relay "$dir"
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  if [ -n "$pid" ] && ! running "$pid"; then
    # Ended before it was asked to: its logs tell why, and go with the folder.
    say "server $pid had ended before the stop; its logs:"
    find "$dir/fbroot" \( -name server.log -o -name 'firebird*.log' \) -type f 2>/dev/null |
      while read -r log; do
        echo "--- $log" >&2
        tail -n 60 "$log" >&2
      done
  fi
  if [ -n "$pid" ] && running "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_gone "$pid" 50; then
      say "server $pid did not stop, killing it"
      kill -KILL "$pid" 2>/dev/null || true
      # Gone before this returns, so that a caller's check finds it ended.
      wait_gone "$pid" 50 || say "server $pid still runs after KILL"
    fi
  fi
  rm -f "$pidfile"
}

[ $# -eq 2 ] || usage
case "$1" in
  start) cmd_start "$2" ;;
  stop) cmd_stop "$2" ;;
  *) usage ;;
esac
