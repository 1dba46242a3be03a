# Sourced: a private Wine prefix for this run. wine_private_prefix DIR exports
# WINEPREFIX and private XDG folders under DIR (Wine's recycle bin and desktop
# files go there), with no menu entries, file associations or offers to install
# Mono or Gecko; wine_stop_prefix stops that prefix's wineserver and removes
# its socket folder; windows_path PATH prints an absolute path as Windows
# programs under Wine name it (drive Z:, backslashes).
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

windows_path() {
  printf 'Z:%s\n' "${1//\//\\}"
}

wine_private_prefix() {
  [ -x "$wine" ] || { echo "$wine missing (install wine64)" >&2; return 1; }
  export WINEPREFIX=$1/prefix WINEARCH=win64 WINEDEBUG=-all
  export XDG_DATA_HOME=$1/data XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

wine_stop_prefix() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  # wineserver's socket folder, /tmp/wine-XXXXXX/server-DEV-INODE, is named
  # after the prefix: remove ours only.
  if [ -d "$WINEPREFIX" ]; then
    local server d
    server=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for d in /tmp/wine-*/"$server"; do
      [ -d "$d" ] || continue
      rm -rf "$d"
      rmdir "$(dirname "$d")" 2>/dev/null || true
    done
  fi
}
