#!/usr/bin/env bash
# Fetches the upstream sources that the build for real firmware compiles for
# the UEFI target: the 2D stack under the toolkit (cairo, pixman, FreeType,
# libpng, zlib) and Mbed TLS (the password hash) at the upstream versions of
# the host's -dev packages, and musl, whose math and string functions serve
# the firmware's C runtime.
#
# Each comes from Debian's source package: its .dsc and upstream tarball
# through `apt-get source --download-only` (the source index is enabled when
# it is not), the tarball checked against the .dsc's SHA-256 and size. Only
# the upstream tarball is used; Debian's patches are not applied. The trees
# land in the cache folder (X900_SOURCES, by default ~/.cache/x900/sources),
# one folder per source package, never in the repository.
#
#   scripts/fetch-sources.sh        fetch what is missing or of another version
#   scripts/fetch-sources.sh --dir  print the cache folder
set -euo pipefail

cache=${X900_SOURCES:-${XDG_CACHE_HOME:-$HOME/.cache}/x900/sources}
if [ "${1:-}" = --dir ]; then
  echo "$cache"
  exit 0
fi

# source package, and the host package whose installed version it must match
# ("-" for none: the archive's newest).
specs=(
  "cairo libcairo2-dev"
  "pixman libpixman-1-dev"
  "freetype libfreetype-dev"
  "libpng1.6 libpng-dev"
  "zlib zlib1g-dev"
  "mbedtls libmbedtls-dev"
  "musl -"
)

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

fail() { echo "fetch-sources: $*" >&2; exit 1; }

# The upstream part of a Debian version: no epoch, no Debian revision.
upstream() { local v=${1#*:}; echo "${v%-*}"; }

source_versions() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}'; }

# Debian's source index is off on many machines: enable it beside each
# binary index of the deb822 lists, once.
enable_source_index() {
  [ -n "$(source_versions zlib)" ] && return 0
  local list=/etc/apt/sources.list.d/debian.sources
  [ -f "$list" ] || fail "no source index and no $list to derive one from; enable deb-src for Debian's archive"
  echo "fetch-sources: enabling Debian's source index" >&2
  sed 's/^Types: deb$/Types: deb-src/' "$list" | "${sudo[@]}" tee /etc/apt/sources.list.d/x900-deb-src.sources >/dev/null
  "${sudo[@]}" apt-get update -qq
  [ -n "$(source_versions zlib)" ] || fail "the source index is still empty after enabling it"
}

# Prints "SHA256 SIZE NAME" of the upstream tarball that the .dsc lists.
dsc_tarball() {
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && $3 ~ /\.orig\.tar\.[a-z0-9]+$/ {print $1, $2, $3}' "$1"
}

# Tries one Debian version: downloads, checks and unpacks it into $cache/$src.
# Returns non-zero when this version cannot be had or does not check out.
fetch_version() {
  local src=$1 version=$2 work
  work=$(mktemp -d "$cache/.fetch.XXXXXX")
  # The download of Debian's own files may fail (some are gone from the
  # mirror); the .dsc and the upstream tarball are what count.
  (cd "$work" && apt-get source --download-only -qq "$src=$version" >/dev/null 2>&1) || true
  local dsc
  dsc=$(ls "$work"/*.dsc 2>/dev/null | head -n 1 || true)
  if [ -z "$dsc" ]; then
    rm -rf "$work"
    return 1
  fi
  local sum size name
  read -r sum size name < <(dsc_tarball "$dsc") || true
  if [ -z "${name:-}" ] || [ ! -f "$work/$name" ]; then
    rm -rf "$work"
    return 1
  fi
  if [ "$(stat -c %s "$work/$name")" != "$size" ] || [ "$(sha256sum "$work/$name" | cut -d' ' -f1)" != "$sum" ]; then
    rm -rf "$work"
    fail "$name does not match the checksum in $(basename "$dsc")"
  fi
  mkdir "$work/tree"
  tar -xf "$work/$name" -C "$work/tree" --strip-components=1
  printf '%s %s %s\n' "$src" "$(upstream "$version")" "$sum" >"$work/tree/.x900-source"
  rm -rf "${cache:?}/$src"
  mv "$work/tree" "$cache/$src"
  rm -rf "$work"
  echo "fetch-sources: $src $(upstream "$version") from $name (checked against $(basename "$dsc"))" >&2
}

mkdir -p "$cache"
checked=0
for spec in "${specs[@]}"; do
  read -r src host <<<"$spec"
  if [ "$host" = - ]; then
    want=
  else
    installed=$(dpkg-query -W -f='${source:Version}' "$host" 2>/dev/null) || fail "$host is not installed"
    want=$(upstream "$installed")
  fi
  stamp=$cache/$src/.x900-source
  if [ -f "$stamp" ] && { [ -z "$want" ] || [ "$(cut -d' ' -f2 "$stamp")" = "$want" ]; }; then
    continue
  fi
  [ $checked = 1 ] || { enable_source_index; checked=1; }
  # The installed version itself first, then any other Debian revision of
  # the same upstream release (an older revision may have left the archive).
  mapfile -t versions < <(source_versions "$src" | sort -Vr | uniq)
  ordered=()
  [ -n "$want" ] && [ "$host" != - ] && ordered+=("$installed")
  for v in "${versions[@]}"; do
    [ -z "$want" ] || [ "$(upstream "$v")" = "$want" ] || continue
    [ "$v" = "${installed:-}" ] || ordered+=("$v")
  done
  [ ${#ordered[@]} -gt 0 ] || fail "no source package $src of upstream version ${want:-any} in the index"
  done_one=0
  for v in "${ordered[@]}"; do
    if fetch_version "$src" "$v"; then
      done_one=1
      break
    fi
  done
  [ $done_one = 1 ] || fail "could not fetch $src ${want:-} (tried ${ordered[*]})"
done
