#!/usr/bin/env bash
# The Windows package as a user gets it: makes the zip from this build, unpacks
# it, puts a ZOLT.INI beside the programs and starts vordex.exe from that
# folder under Wine on a private X display, in a prefix that has Tahoma as a
# Windows machine has it. Its main window must appear with
# the program's title and draw Tahoma (the families the program's trace names);
# its Test must connect each of the three bases of the private server; OK,
# clicked as a user clicks it, must save (system.ini beside it, ZOLT.INI kept)
# and end the program. The time of the close is printed, step by step.
#   walkthrough_win.sh BUILD_DIR JANELAS_EXE VERSION
set -euo pipefail
build=$1 janelas=$2 version=$3
# shellcheck source=../../scripts/wineprefix.sh
. "$(dirname "$0")/../../scripts/wineprefix.sh"
title="Configurações de Conexão do Sistema - Versão $version"
# Bounds of the waits (seconds): a new Wine prefix takes about 15 s to start;
# a connection test is bounded by the client's 10 s connect time-out.
appear=120 ending=60 testing=60
tahoma=/usr/share/wine/fonts/tahoma.ttf # Debian fonts-wine
[ -f "$tahoma" ] || { echo "walkthrough: $tahoma missing (install fonts-wine)" >&2; exit 1; }

tmp=$(mktemp -d /tmp/vordex-walk-XXXXXX)
wine_private_prefix "$tmp"
xvfb=
app_pid=
cleanup() {
  [ -z "$app_pid" ] || kill -9 "$app_pid" 2>/dev/null || true
  wine_stop_prefix
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "walkthrough: $*" >&2; exit 1; }
for v in HOST PORT CLIENT DATA YEAR ADMIN_PASSWORD APP_PASSWORD; do
  n=VORDEX_TEST_FB_$v
  [ -n "${!n:-}" ] || fail "$n is not set: the private server is started by scripts/test-windows.sh"
done

# The package, made and unpacked here.
cpack -G ZIP -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
zip=$tmp/pkg/Vordex-$version-win64.zip
[ -f "$zip" ] || fail "no $zip"
(cd "$tmp" && cmake -E tar xf "$zip")
app=$tmp/Vordex-$version-win64
[ -d "$app" ] || fail "the zip has no folder Vordex-$version-win64"
echo "walkthrough: $(basename "$zip") holds:"
(cd "$app" && find . -type f | sed 's|^\./|  |' | sort)
for f in vordex.exe vordex-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
         platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll; do
  [ -f "$app/$f" ] || fail "the zip lacks $f"
done
if (cd "$app" && find . -type f | grep -Ei 'test|gtest|gmock|qoffscreen|janelas'); then
  fail "the zip holds files of the test build (above)"
fi

# A station's settings beside the programs, as the ERP's installer leaves them:
# the three bases on the private server (paths on the server) and the client
# library. The passwords reach the programs through the environment, as the
# tool's configuration allows, not through a file.
server=$VORDEX_TEST_FB_HOST/$VORDEX_TEST_FB_PORT
data=$VORDEX_TEST_FB_DATA/
ini_lines=("Ano=$VORDEX_TEST_FB_YEAR" "SO_Servidor=LINUX" "Tipo=SERVIDOR"
  "Servidor=$server" "ServidorTABDEF=$server" "ServidorFOTOS=$server"
  "Caminho_Base_Dados=$data" "Caminho_Base_Dados_TABDEF=$data" "Caminho_Base_Fotos=$data"
  "DLL=$VORDEX_TEST_FB_CLIENT")
printf '%s\r\n' "[ZOLT]" "${ini_lines[@]}" >"$app/ZOLT.INI"
export VORDEX_APP_PASSWORD=$VORDEX_TEST_FB_APP_PASSWORD
export VORDEX_ADMIN_PASSWORD=$VORDEX_TEST_FB_ADMIN_PASSWORD

# A private X display: Xvfb picks a free one and writes its number.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; fail "Xvfb ended"; }
  sleep 0.1
done
[ -s "$tmp/display" ] || fail "Xvfb gave no display"
export DISPLAY=:$(head -n1 "$tmp/display")

# The prefix, made on that display: Wine's desktop process, started here, draws
# the program's windows.
"$wine" wineboot --init >"$tmp/wineboot.log" 2>&1 \
  || { cat "$tmp/wineboot.log" >&2; fail "wineboot could not make the prefix"; }
# Xvfb runs no window manager, and Wine waits 2 s for one at each hide of a
# window it lets a window manager manage (the close took 2.2 s, its message
# loop waiting on Wine's "wait_for_withdrawn_state ... wait timed out"): the
# windows here are Wine's own, unmanaged, as with no window manager.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 \
  || fail "could not set the prefix's windows unmanaged"

# Every Windows machine has Tahoma, the windows' face; this Wine does not put
# its own into a new prefix (the system then substitutes another family for
# it), so the prefix gets Wine's regular Tahoma in its Fonts folder, as a
# Windows installation has it. The program ships no font.
cp "$tahoma" "$WINEPREFIX/drive_c/windows/Fonts/"
face=$("$wine" "$janelas" face Tahoma 2>>"$tmp/janelas.log" | tr -d '\r' || true)
[ "$face" = Tahoma ] || fail "the prefix draws \"$face\" for Tahoma, not Tahoma"
echo "walkthrough: the system draws Tahoma as Tahoma"

# The program's timed marks (VORDEX_TRACE), as a Windows path; one file per start.
trace=
start_app() { # trace file
  trace=$1
  (cd "$app" && VORDEX_TRACE="Z:$trace" exec "$wine" ./vordex.exe) >"$tmp/vordex.log" 2>&1 &
  app_pid=$!
  # The main window, visible, with the program's title.
  hwnd=
  for _ in $(seq $((appear * 2))); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/vordex.log" >&2; fail "vordex.exe ended before its window appeared"; }
    windows=$("$wine" "$janelas" list 2>"$tmp/janelas.log" | tr -d '\r' || true)
    hwnd=$(printf '%s\n' "$windows" | awk -F '\t' -v t="$title" '$2 == t { print $1; exit }')
    [ -n "$hwnd" ] && break
    sleep 0.5
  done
  if [ -z "$hwnd" ]; then
    cat "$tmp/janelas.log" "$tmp/vordex.log" >&2
    echo "walkthrough: visible windows:" >&2
    printf '%s\n' "$windows" >&2
    fail "no window titled \"$title\" within ${appear} s"
  fi
  # The marks of the window's faces follow its show at once.
  for _ in $(seq 100); do
    grep -q '^[0-9.]* bold ' "$trace" 2>/dev/null && break
    sleep 0.1
  done
}

# Waits for the program to end (true) within the bound.
app_ends() {
  for _ in $(seq $((ending * 10))); do
    kill -0 "$app_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

app_status() {
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || { cat "$tmp/vordex.log" >&2; fail "vordex.exe ended with status $status"; }
}

start_app "$tmp/trace.txt"
echo "walkthrough: the main window appeared: \"$title\""

# The face the window draws: its fonts resolve to Tahoma.
font=$(sed -n 's/^[0-9.]* font //p' "$trace" | tr -d '\r')
bold=$(sed -n 's/^[0-9.]* bold //p' "$trace" | tr -d '\r')
[ "$font" = Tahoma ] || { cat "$trace" >&2; fail "the window draws \"$font\", not Tahoma"; }
echo "walkthrough: the window draws $font, its bold $bold"

# Test, as a user presses it (Alt+T), on the tab of each base: the data base's
# tab is in view at the start; from the Test button six Tabs reach the tab bar,
# whose Right arrow brings the next base's tab. Each run's result lines come
# through the trace.
keys() { "$wine" "$janelas" keys "$hwnd" "$@" 2>>"$tmp/janelas.log" || fail "could not type $*"; }
results=0
test_base() { # label of the base, as the result line names it
  local want="Conexão $1 estabelecida em" line=
  keys alt+t
  for _ in $(seq $((testing * 10))); do
    line=$(sed -n 's/^[0-9.]* line \(Conexão .* \(estabelecida em .*\|Falhou\.\)\)$/\1/p' "$trace" \
      | tr -d '\r' | sed -n "$((results + 1))p")
    [ -n "$line" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "vordex.exe ended during the test of $1"
    sleep 0.1
  done
  [ -n "$line" ] || { cat "$trace" "$tmp/vordex.log" >&2; fail "no result of the test of $1 within ${testing} s"; }
  results=$((results + 1))
  case $line in
    "$want"*) echo "walkthrough: Test: $line" ;;
    *) sed -n 's/^[0-9.]* line //p' "$trace" >&2; fail "the test of $1 says: $line" ;;
  esac
}
test_base "BASE ZOLT"
keys tab tab tab tab tab tab right
test_base "BASE TABDEF"
keys right
test_base "BASE FOTOS"

# OK, as a user clicks it: the tests enabled it, and the trace gives its
# middle on the screen. OK saves and closes the window.
ok=$(sed -n 's/^[0-9.]* button BitBtn1 \([0-9-]* [0-9-]*\)\r*$/\1/p' "$trace" | tail -n1)
[ -n "$ok" ] || { cat "$trace" >&2; fail "the OK button was not enabled by the tests"; }
asked=$(date +%s.%N)
# shellcheck disable=SC2086 # its two numbers
"$wine" "$janelas" click "$hwnd" $ok 2>>"$tmp/janelas.log" || fail "could not click OK at $ok"
app_ends || fail "vordex.exe did not end within ${ending} s of the click on OK"
gone=$(date +%s.%N)
# Where the close's time went, from the close asked for: the window's close
# event, the end of its message loop, the exit save, the application object
# gone (the program's own part ends there), and the process gone.
awk -v asked="$asked" -v gone="$gone" '
  $2 == "close" || $2 == "loop-end" || $2 == "saved" || $2 == "end" {
    printf "walkthrough: close: %-8s %6.0f ms\n", $2, ($1 - asked) * 1000 }
  END { printf "walkthrough: close: %-8s %6.0f ms\n", "exited", (gone - asked) * 1000 }' "$trace"
app_status
echo "walkthrough: vordex.exe ended after OK"

# The exit save: system.ini beside the program, ZOLT.INI with what it held.
[ -f "$app/system.ini" ] || fail "no system.ini beside vordex.exe after the close"
ini=$(tr -d '\r' <"$app/ZOLT.INI")
# (The first Test sets the photos base up beside the data base: its path moves.)
for line in "${ini_lines[@]}"; do
  case $line in Caminho_Base_Fotos=*) continue ;; esac
  printf '%s\n' "$ini" | grep -qxF "$line" || { printf '%s\n' "$ini" >&2; fail "ZOLT.INI lost $line"; }
done
echo "walkthrough: the exit save kept ZOLT.INI"

# The command line from the same folder, on the same settings.
for args in "check --provision" "check" "diagnose"; do
  # shellcheck disable=SC2086 # the command and its option
  (cd "$app" && exec "$wine" ./vordex-cli.exe $args) >"$tmp/cli.log" 2>&1 \
    || { cat "$tmp/cli.log" >&2; fail "vordex-cli.exe $args ended with status $?"; }
  echo "walkthrough: vordex-cli.exe $args ended 0"
done
