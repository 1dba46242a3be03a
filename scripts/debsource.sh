# Sourced: Debian source packages through a private apt configuration (a
# deb-src entry for the same archive and suites as the machine's Debian
# entries); the machine's own lists are untouched. apt checks the files
# against the archive's signed index.
#   debian_source WORK PACKAGE VERSION DEST [PATCH...]
# fetches PACKAGE's source of VERSION (a prefix of Debian's version) into
# WORK/download (WORK/apt holds the private lists) and unpacks it into DEST,
# marked complete by DEST/.vordex-unpacked; an unpacked DEST is reused. With
# PATCH names, only those of Debian's patches (debian/patches/PATCH) are
# applied; without, all of them.
debian_source() {
  local work=$1 package=$2 version=$3 dest=$4
  shift 4
  [ -f "$dest/.vordex-unpacked" ] && return 0
  local apt=$work/apt
  local -a aptopts=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
    -o "Dir::State::Lists=$apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User=root)
  rm -rf "$dest"
  if [ ! -f "$apt/.vordex-updated" ]; then
    rm -rf "$apt"
    mkdir -p "$apt/lists/partial" "$apt/sources"
    awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = comps = signed = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          k = line; sub(/:.*/, "", k)
          v = line; sub(/^[^:]*:[ \t]*/, "", v)
          if (k == "Types") types = v; else if (k == "URIs") uris = v
          else if (k == "Suites") suites = v; else if (k == "Components") comps = v
          else if (k == "Signed-By") signed = v; else if (k == "Enabled") enabled = v
        }
        if (types ~ /(^| )deb( |$)/ && uris ~ /debian/ && enabled != "no") {
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, comps
          if (signed != "") printf "Signed-By: %s\n", signed
          printf "\n"
        }
      }' /etc/apt/sources.list.d/*.sources >"$apt/sources/debian-src.sources" 2>/dev/null || true
    # One-line entries of the older format.
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]*debian[^[:space:]]*[[:space:]].*\)$/deb-src \1/p' \
        /etc/apt/sources.list >"$apt/sources/debian-src.list"
    fi
    [ -s "$apt/sources/debian-src.sources" ] || [ -s "$apt/sources/debian-src.list" ] \
      || { echo "debsource: no Debian entry in the machine's apt sources" >&2; return 1; }
    apt-get "${aptopts[@]}" update >&2 || return 1
    touch "$apt/.vordex-updated"
  fi
  mkdir -p "$work/download"
  (cd "$work/download" && apt-get "${aptopts[@]}" source --download-only "$package" >&2) \
    || return 1
  local dsc
  dsc=$(ls "$work/download/${package}_${version}"*.dsc 2>/dev/null | head -n1 || true)
  [ -n "$dsc" ] || { echo "debsource: the archive has no $package $version" >&2; return 1; }
  if [ $# -eq 0 ]; then
    dpkg-source -x "$dsc" "$dest" >&2 || return 1
  else
    dpkg-source --skip-patches -x "$dsc" "$dest" >&2 || return 1
    local p
    for p in "$@"; do
      patch -d "$dest" -p1 -s -N <"$dest/debian/patches/$p" || return 1
    done
  fi
  touch "$dest/.vordex-unpacked"
}

